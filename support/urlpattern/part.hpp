// A parsed pattern string: a list of parts, and the options that shape parsing and matching.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pexo::urlpattern {

enum class PartType : std::uint8_t {
  FixedText,        // literal text
  Regexp,           // a group with its own regular expression
  SegmentWildcard,  // ":name": up to the next delimiter
  FullWildcard,     // "*": anything
};

enum class Modifier : std::uint8_t { None, Optional, ZeroOrMore, OneOrMore };

struct Part {
  PartType type = PartType::FixedText;
  std::string value;  // the text of a fixed part, the expression of a regexp part
  Modifier modifier = Modifier::None;
  std::string name;  // a group's name; automatic names are "0", "1", ...
  std::string prefix;
  std::string suffix;
  friend bool operator==(const Part&, const Part&) = default;
};

using PartList = std::vector<Part>;

// The standard's options struct: each of the code points is one ASCII
// character or empty.
struct PatternOptions {
  std::string delimiter_code_point;
  std::string prefix_code_point;
  bool ignore_case = false;
};

inline PatternOptions default_options() {
  return {};
}
inline PatternOptions hostname_options() {
  return {".", "", false};
}
inline PatternOptions pathname_options() {
  return {"/", "/", false};
}

// "?", "*", "+" or "".
[[nodiscard]] std::string_view modifier_string(Modifier modifier) noexcept;

}  // namespace pexo::urlpattern
