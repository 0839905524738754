// The URL Pattern standard's pattern parser: a pattern string into a part list.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "urlpattern/error.hpp"
#include "urlpattern/part.hpp"

namespace pexo::urlpattern {

// Validates and encodes a piece of fixed text for one URL component.
using EncodingCallback = std::expected<std::string, Error> (*)(std::string_view input);

// `input` must be valid UTF-8.
[[nodiscard]] std::expected<PartList, Error> parse_pattern_string(std::string_view input,
                                                                  const PatternOptions& options,
                                                                  EncodingCallback encode);

}  // namespace pexo::urlpattern
