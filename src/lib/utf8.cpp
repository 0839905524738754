/*
 * Walks the bytes one sequence at a time. Each lead byte is classified into a sequence length and
 * an allowed range for the second byte, and the walk stops at the first malformed sequence.
 */
#include "src/lib/utf8.hpp"

#include <cstddef>

namespace pexo::shell {

bool is_valid_utf8(std::string_view bytes) noexcept {
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const auto continuation = [&](std::size_t i) {
    return i < bytes.size() && (at(i) & 0xC0U) == 0x80U;
  };
  std::size_t i = 0;
  while (i < bytes.size()) {
    const unsigned char lead = at(i);
    if (lead < 0x80U) {
      ++i;
      continue;
    }
    std::size_t length = 0;
    // The second byte's range is narrowed for the leads where overlong forms,
    // surrogates (U+D800..U+DFFF) or code points above U+10FFFF would start.
    unsigned char low = 0x80U;
    unsigned char high = 0xBFU;
    // C0 and C1 could only start overlong two-byte forms, and 80..BF and F5..FF start nothing, so
    // all of them fall to the final branch.
    if (lead >= 0xC2U && lead <= 0xDFU) {
      length = 2;
    } else if (lead >= 0xE0U && lead <= 0xEFU) {
      length = 3;
      if (lead == 0xE0U) low = 0xA0U;
      if (lead == 0xEDU) high = 0x9FU;
    } else if (lead >= 0xF0U && lead <= 0xF4U) {
      length = 4;
      if (lead == 0xF0U) low = 0x90U;
      if (lead == 0xF4U) high = 0x8FU;
    } else {
      return false;
    }
    // This also catches text that ends right after a lead byte. For example, ED A0 80 (a
    // surrogate) fails here because A0 is above 9F.
    if (i + 1 >= bytes.size() || at(i + 1) < low || at(i + 1) > high) return false;
    for (std::size_t k = 2; k < length; ++k) {
      if (!continuation(i + k)) return false;
    }
    i += length;
  }
  return true;
}

}  // namespace pexo::shell
