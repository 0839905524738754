// A regular expression compiled on its first use, for components whose fast path seldom needs it.
#pragma once

#include <memory>
#include <string>

#include "regex/regex.hpp"

namespace pexo::urlpattern {

// Holds the source of an expression known to be valid and compiles it the
// first time it is asked for, once, even when several threads ask at the same
// time. Moving is cheap; the compiled expression is never copied.
class LazyRegex {
 public:
  LazyRegex();
  // Compiles later, on the first `get`.
  LazyRegex(std::string source, regex::Flags flags);
  // Already compiled (an expression whose errors the caller had to see).
  explicit LazyRegex(regex::Regex compiled);

  LazyRegex(LazyRegex&&) noexcept;
  LazyRegex& operator=(LazyRegex&&) noexcept;
  ~LazyRegex();

  // The compiled expression, or null when there is none or compiling failed
  // (the engine ran out of memory); callers then treat the input as no match.
  [[nodiscard]] const regex::Regex* get() const noexcept;

 private:
  struct Slot;
  std::unique_ptr<Slot> slot_;
};

}  // namespace pexo::urlpattern
