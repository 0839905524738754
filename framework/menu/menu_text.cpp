/*
 * Checks menu texts, first for well-formed UTF-8 and then for NUL bytes.
 */
#include "framework/menu/menu_text.hpp"

#include <cstddef>
#include <cstdint>
#include <string>

namespace pexo::fw::menu {
namespace {

// RFC 3629: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<std::uint8_t>(text[i]);
    std::size_t length = 0;
    // These bounds apply only to the second byte. They narrow for E0 and F0, which turns away
    // overlong forms; for ED, which turns away surrogates; and for F4, which turns away anything
    // above U+10FFFF. For example, ED A0 80 fails because A0 is above 9F.
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    // A sequence cut short by the end of the text fails.
    if (text.size() - i < length) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<std::uint8_t>(text[i + k]);
      const std::uint8_t min = k == 1 ? low : 0x80;
      const std::uint8_t max = k == 1 ? high : 0xBF;
      if (next < min || next > max) return false;
    }
    i += length;
  }
  return true;
}

}  // namespace

std::expected<void, Error> check_menu_text(std::string_view what, std::string_view text) {
  if (!is_utf8(text)) {
    return std::unexpected(Error{"menu " + std::string(what) + " is not valid UTF-8"});
  }
  // is_utf8 accepts a zero byte as ASCII, so NUL needs its own check.
  if (text.find('\0') != std::string_view::npos) {
    return std::unexpected(Error{"menu " + std::string(what) + " holds a NUL character"});
  }
  return {};
}

}  // namespace pexo::fw::menu
