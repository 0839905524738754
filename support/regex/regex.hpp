// ECMAScript regular expressions (unicode-sets syntax, the "v" flag) matched by PCRE2.
#pragma once

#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pexo::regex {

struct Error {
  std::string message;  // what is wrong and where, for logs and callers' errors
};

struct Flags {
  bool ignore_case = false;  // the "i" flag: Unicode simple case folding
};

// One captured group of a match: none when the group took no part in it.
using Capture = std::optional<std::string_view>;

// A compiled expression. The pattern is written in ECMAScript syntax as with
// the "v" flag and translated to PCRE2 before compiling, so that ".", "\s",
// "$", class set operations and escapes mean what they mean in ECMAScript.
// Matching always covers the whole input. A match that exceeds the engine's
// step, depth or memory limits counts as no match, so a hostile pattern or
// input cannot hang the caller. Immutable after compiling; matching from
// several threads at once is safe (match data is kept per thread).
class Regex {
 public:
  [[nodiscard]] static std::expected<Regex, Error> compile(std::string_view pattern,
                                                           Flags flags = {});

  Regex(Regex&&) noexcept;
  Regex& operator=(Regex&&) noexcept;
  ~Regex();

  // Number of capturing groups in the pattern.
  [[nodiscard]] std::size_t capture_count() const noexcept;

  // Whole-input match. Invalid UTF-8 input never matches.
  [[nodiscard]] bool matches(std::string_view input) const noexcept;

  // Whole-input match filling `groups` (groups[i] is capture i + 1; groups past
  // capture_count() are set to none). Allocates nothing once this thread has
  // matched a pattern with at least as many groups.
  [[nodiscard]] bool match(std::string_view input, std::span<Capture> groups) const noexcept;

  // The captures of a whole-input match, or none when it does not match.
  [[nodiscard]] std::optional<std::vector<Capture>> exec(std::string_view input) const;

 private:
  struct Compiled;
  explicit Regex(std::unique_ptr<Compiled> compiled) noexcept;
  std::unique_ptr<Compiled> compiled_;
};

}  // namespace pexo::regex
