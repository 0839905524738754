// UTF-8 helpers for pattern texts: code point decoding and conversion to scalar values.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pexo::urlpattern {

struct DecodedCodePoint {
  char32_t code_point;
  std::size_t length;  // bytes taken from the input
};

// The code point starting at `offset` (which must be below text.size()); a
// byte that does not start a valid sequence decodes as U+FFFD of length 1.
[[nodiscard]] DecodedCodePoint decode_code_point(std::string_view text,
                                                 std::size_t offset) noexcept;

// The text with every invalid sequence replaced by U+FFFD, as a string of
// scalar values (what the standard's USVString arguments are).
[[nodiscard]] std::string to_scalar_values(std::string_view text);

[[nodiscard]] bool is_ascii(std::string_view text) noexcept;

}  // namespace pexo::urlpattern
