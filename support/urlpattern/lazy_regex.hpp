// A regular expression compiled on its first use, for components whose fast path seldom needs it.
#pragma once

#include <atomic>
#include <string>
#include <string_view>

#include "regex/regex.hpp"

namespace pexo::urlpattern {

// Holds the source of an expression known to compile and compiles it the
// first time it is asked for. Several threads may ask at once: each may
// compile, one result is kept and the others are dropped. Moving is cheap but
// only allowed before the expression is shared with other threads.
class LazyRegex {
 public:
  LazyRegex() noexcept = default;
  // Compiles later, on the first `get`.
  LazyRegex(std::string source, regex::Flags flags) noexcept;
  // Already compiled (an expression whose errors the caller had to see).
  LazyRegex(std::string source, regex::Flags flags, regex::Regex compiled);

  LazyRegex(LazyRegex&& other) noexcept;
  LazyRegex& operator=(LazyRegex&& other) noexcept;
  LazyRegex(const LazyRegex&) = delete;
  LazyRegex& operator=(const LazyRegex&) = delete;
  ~LazyRegex();

  // The compiled expression, or null when there is none or compiling failed
  // (the engine ran out of memory); callers then treat the input as no match.
  [[nodiscard]] const regex::Regex* get() const noexcept;

  // The expression's ECMAScript source, "^...$".
  [[nodiscard]] std::string_view source() const noexcept { return source_; }
  // Whether `get` has compiled it (or it came compiled).
  [[nodiscard]] bool is_compiled() const noexcept;

 private:
  std::string source_;
  regex::Flags flags_;
  mutable std::atomic<regex::Regex*> compiled_{nullptr};
};

}  // namespace pexo::urlpattern
