// Translates ECMAScript pattern syntax (unicode-sets mode, the "v" flag) into PCRE2 syntax.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "regex/regex.hpp"

namespace pexo::regex {

struct Translation {
  std::string pcre2_pattern;  // for PCRE2_UTF, without PCRE2_UCP
  std::size_t capture_count = 0;
};

// Checks the pattern against the ECMAScript grammar with the UnicodeMode and
// UnicodeSetsMode parameters and writes an equivalent PCRE2 pattern:
// ECMAScript's "." (no line terminators), "\s", "$" (end of input only),
// class set operations ("&&", "--", nested classes) spelt out with classes and
// look-arounds, and the rule that an iteration of "?", "*" or "{0,n}" may not
// match the empty string. Syntax errors and the few features PCRE2 cannot
// express are errors.
[[nodiscard]] std::expected<Translation, Error> translate_ecmascript(std::string_view pattern);

// The number of capturing groups a pattern has (0 for text that is not UTF-8),
// for callers that embed it in a larger expression and number groups around it.
[[nodiscard]] std::size_t count_capturing_groups(std::string_view pattern);

}  // namespace pexo::regex
