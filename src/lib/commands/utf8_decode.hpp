// UTF-8 read one code point at a time, ill-formed input cut into maximal subparts.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pexo::commands {

// One step of decoding. An ill-formed step covers a maximal subpart (Unicode
// section 3.9, "U+FFFD substitution of maximal subparts"): a valid start of a
// sequence cut short, or a single byte that cannot start one.
struct Utf8Step {
  char32_t code_point;  // U+FFFD for an ill-formed step
  std::size_t length;   // bytes consumed, at least 1
  bool valid;
};

// Decodes at `offset`, which must be below text.size().
[[nodiscard]] Utf8Step decode_utf8_step(std::string_view text, std::size_t offset) noexcept;

// The text with every maximal subpart of ill-formed UTF-8 replaced by U+FFFD.
[[nodiscard]] std::string to_valid_utf8(std::string_view text);

// Appends the UTF-8 form of a code point (which must be a Unicode scalar value).
void append_utf8(std::string& out, char32_t code_point);

}  // namespace pexo::commands
