/*
 * Decodes one UTF-8 character starting at `pos`. The lead byte fixes the length and the smallest
 * value allowed for that length, and the continuation bytes supply six bits each. Any failure
 * gives kInvalidBase plus the lead byte with size 1, so callers move past exactly one byte.
 */
#include "glob/utf8.hpp"

namespace pexo::glob::utf8 {

Decoded decode(std::string_view text, std::size_t pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(pos);
  const Decoded invalid{kInvalidBase + lead, 1};
  if (lead < 0x80) return {lead, 1};

  std::size_t size = 0;
  char32_t value = 0;
  char32_t min = 0;
  if (lead >= 0xc2 && lead <= 0xdf) {
    size = 2, value = lead & 0x1f, min = 0x80;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    size = 3, value = lead & 0x0f, min = 0x800;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    size = 4, value = lead & 0x07, min = 0x10000;
  } else {
    return invalid;
  }
  if (text.size() - pos < size) return invalid;
  for (std::size_t i = 1; i < size; ++i) {
    const unsigned char next = byte(pos + i);
    if ((next & 0xc0) != 0x80) return invalid;
    value = (value << 6) | (next & 0x3f);
  }
  // Enforces the per-length minimum: E0 80 80 builds the value 0, which is below 0x800, so it is
  // invalid.
  if (value < min || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff)) return invalid;
  return {value, size};
}

}  // namespace pexo::glob::utf8
