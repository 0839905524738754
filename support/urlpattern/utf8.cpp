/*
 * Decodes UTF-8 one code point at a time, accepting only lead bytes C2–F4 followed by continuation
 * bytes, and rejecting overlong forms, surrogates and values above U+10FFFF. to_scalar_values
 * walks a text with that decoder, copies each valid sequence unchanged and writes U+FFFD for each
 * byte the decoder rejects. is_ascii looks for any byte with the high bit set.
 */
#include "urlpattern/utf8.hpp"

namespace pexo::urlpattern {

DecodedCodePoint decode_code_point(std::string_view text, std::size_t offset) noexcept {
  // Length 1 makes callers step past only the bad byte and try again at the next one.
  constexpr DecodedCodePoint kInvalid{U'\uFFFD', 1};
  const auto lead = static_cast<unsigned char>(text[offset]);
  if (lead < 0x80) return {lead, 1};
  std::size_t length = 0;
  char32_t value = 0;
  // C0 and C1 are left out because they could only begin overlong two-byte forms, so two-byte
  // values need no later overlong check.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07u;
  } else {
    return kInvalid;
  }
  if (offset + length > text.size()) return kInvalid;
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[offset + k]);
    if ((next & 0xC0) != 0x80) return kInvalid;
    // For example, E2 82 AC gives 0x02, then 0x82, then 0x20AC.
    value = (value << 6) | (next & 0x3Fu);
  }
  const bool overlong = (length == 3 && value < 0x800) || (length == 4 && value < 0x10000);
  if (overlong || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return kInvalid;
  return {value, length};
}

std::string to_scalar_values(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t offset = 0;
  while (offset < text.size()) {
    const DecodedCodePoint decoded = decode_code_point(text, offset);
    // A one-byte U+FFFD can only be the decoder's mark for an invalid byte.
    if (decoded.code_point == U'\uFFFD' && decoded.length == 1) {
      out += "\xEF\xBF\xBD";
    } else {
      out.append(text.substr(offset, decoded.length));
    }
    offset += decoded.length;
  }
  return out;
}

bool is_ascii(std::string_view text) noexcept {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

}  // namespace pexo::urlpattern
