// C++ spellings of constant data for generated sources.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace pexo::manifest::generator {

// A string literal holding exactly `text`: bytes other than plain letters,
// digits and "/._-" become three-digit octal escapes, which never swallow the
// character after them.
[[nodiscard]] std::string string_literal(std::string_view text);

// The elements of a byte array initialiser, "0x3c, 0x21, ...", sixteen a line,
// each line indented by `indent`.
[[nodiscard]] std::string byte_list(std::span<const std::uint8_t> bytes,
                                    std::string_view indent = "    ");

}  // namespace pexo::manifest::generator
