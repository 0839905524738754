// A part list turned into the regular expression (ECMAScript syntax) that matches a component.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "urlpattern/part.hpp"

namespace pexo::urlpattern {

inline constexpr std::string_view kFullWildcardRegexpValue = ".*";

// "[^" + the escaped delimiter + "]+?".
[[nodiscard]] std::string segment_wildcard_regexp(const PatternOptions& options);

// Backslash before each of . + * ? ^ $ { } ( ) [ ] | / and \.
[[nodiscard]] std::string escape_regexp_string(std::string_view input);

struct RegularExpression {
  std::string source;              // "^...$"
  std::vector<std::string> names;  // one per group part, in order
};

[[nodiscard]] RegularExpression generate_regular_expression(const PartList& parts,
                                                            const PatternOptions& options);

}  // namespace pexo::urlpattern
