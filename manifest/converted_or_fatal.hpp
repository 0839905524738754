// Unwraps the conversion of a built-in constant; a failure ends the process.
#pragma once

#include <expected>
#include <source_location>
#include <string>
#include <string_view>
#include <utility>

#include "framework/core/fatal.hpp"

namespace pexo::manifest {

// A text as a debug dump shows it: in double quotes, with quotes, backslashes
// and control characters escaped.
[[nodiscard]] std::string debug_quoted(std::string_view text);

// The program's constants convert unless the program itself is wrong, so a
// failure is reported as a fault at the place of the conversion, not returned.
template <typename T>
[[nodiscard]] T converted_or_fatal(std::expected<T, std::string> converted,
                                   std::source_location where = std::source_location::current()) {
  if (!converted) {
    fw::fatal("an operation returned an error where none was expected: " +
                  debug_quoted(converted.error()),
              where);
  }
  return std::move(*converted);
}

}  // namespace pexo::manifest
