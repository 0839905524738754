// A part list turned back into its normalised pattern string (what the getters show).
#pragma once

#include <string>
#include <string_view>

#include "urlpattern/part.hpp"

namespace pexo::urlpattern {

// Backslash before each of + * ? : { } ( ) and \.
[[nodiscard]] std::string escape_pattern_string(std::string_view input);

[[nodiscard]] std::string generate_pattern_string(const PartList& parts,
                                                  const PatternOptions& options);

}  // namespace pexo::urlpattern
