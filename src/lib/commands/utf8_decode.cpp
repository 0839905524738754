/*
 * Decodes UTF-8 one code point per call and builds on it. to_valid_utf8 walks the text with
 * decode_utf8_step, copying each valid sequence byte for byte and writing U+FFFD through
 * append_utf8 for each ill-formed step. A failing step consumes only the bytes that were a valid
 * prefix, so the byte that broke the sequence is read again as the start of the next step.
 */
#include "src/lib/commands/utf8_decode.hpp"

namespace pexo::commands {

namespace {

constexpr char32_t replacement = 0xFFFD;

}  // namespace

Utf8Step decode_utf8_step(std::string_view text, std::size_t offset) noexcept {
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = at(offset);
  // ASCII is its own code point and one byte long.
  if (lead < 0x80U) return {lead, 1, true};

  std::size_t length = 0;
  char32_t value = 0;
  // The second byte's range is narrowed where overlong forms, surrogates or
  // values above U+10FFFF would begin (RFC 3629 section 4).
  unsigned char low = 0x80U;
  unsigned char high = 0xBFU;
  // Leads 0x80 to 0xC1 and 0xF5 to 0xFF reach the else branch: continuation bytes, leads of
  // overlong two-byte forms, and leads past U+10FFFF.
  if (lead >= 0xC2U && lead <= 0xDFU) {
    length = 2;
    value = lead & 0x1FU;
  } else if (lead >= 0xE0U && lead <= 0xEFU) {
    length = 3;
    value = lead & 0x0FU;
    // E0 needs A0..BF next, since E0 80 would be overlong below U+0800; ED needs 80..9F, since ED
    // A0 starts the surrogates.
    if (lead == 0xE0U) low = 0xA0U;
    if (lead == 0xEDU) high = 0x9FU;
  } else if (lead >= 0xF0U && lead <= 0xF4U) {
    length = 4;
    value = lead & 0x07U;
    // F0 needs 90..BF next, since lower values would be overlong below U+10000; F4 needs 80..8F,
    // keeping the value at most U+10FFFF.
    if (lead == 0xF0U) low = 0x90U;
    if (lead == 0xF4U) high = 0x8FU;
  } else {
    return {replacement, 1, false};
  }

  for (std::size_t k = 1; k < length; ++k) {
    const std::size_t i = offset + k;
    const unsigned char first_low = k == 1 ? low : 0x80U;
    const unsigned char first_high = k == 1 ? high : 0xBFU;
    if (i >= text.size() || at(i) < first_low || at(i) > first_high) {
      // The k bytes read so far form the maximal subpart: for E2 82 41 the step covers E2 82 with
      // length 2, and 41 is decoded next.
      return {replacement, k, false};
    }
    // Example: E2 82 AC gives 0x2, then (0x2 << 6) | 0x02 = 0x82, then (0x82 << 6) | 0x2C =
    // 0x20AC.
    value = (value << 6U) | (at(i) & 0x3FU);
  }
  return {value, length, true};
}

std::string to_valid_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const Utf8Step step = decode_utf8_step(text, i);
    if (step.valid) {
      out.append(text.substr(i, step.length));
    } else {
      append_utf8(out, replacement);
    }
    i += step.length;
  }
  return out;
}

void append_utf8(std::string& out, char32_t code_point) {
  const auto byte = [&](char32_t bits) { out.push_back(static_cast<char>(bits)); };
  // The byte count follows the code point's range, the reverse of decode_utf8_step: U+20AC gives
  // E2 82 AC.
  if (code_point < 0x80U) {
    byte(code_point);
  } else if (code_point < 0x800U) {
    byte(0xC0U | (code_point >> 6U));
    byte(0x80U | (code_point & 0x3FU));
  } else if (code_point < 0x10000U) {
    byte(0xE0U | (code_point >> 12U));
    byte(0x80U | ((code_point >> 6U) & 0x3FU));
    byte(0x80U | (code_point & 0x3FU));
  } else {
    byte(0xF0U | (code_point >> 18U));
    byte(0x80U | ((code_point >> 12U) & 0x3FU));
    byte(0x80U | ((code_point >> 6U) & 0x3FU));
    byte(0x80U | (code_point & 0x3FU));
  }
}

}  // namespace pexo::commands
