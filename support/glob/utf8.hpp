// Strict UTF-8 decoding, one Unicode scalar value at a time.
#pragma once

#include <cstddef>
#include <string_view>

namespace pexo::glob::utf8 {

// Values above U+10FFFF stand for single bytes that are not valid UTF-8:
// kInvalidBase + the byte. They equal no scalar value.
inline constexpr char32_t kInvalidBase = 0x110000;

struct Decoded {
  char32_t value;    // the scalar value, or kInvalidBase + byte
  std::size_t size;  // bytes consumed, at least 1
};

// Decodes the character at text[pos] (pos < text.size()). Overlong forms,
// surrogates, values above U+10FFFF and truncated sequences decode as one
// invalid byte.
[[nodiscard]] Decoded decode(std::string_view text, std::size_t pos);

[[nodiscard]] constexpr bool is_invalid(char32_t value) {
  return value >= kInvalidBase;
}

}  // namespace pexo::glob::utf8
