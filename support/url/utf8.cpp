/*
 * Checks and repairs UTF-8 by reading one sequence at a time. sequence_length() applies the
 * well-formed byte ranges and reports how far a bad sequence reaches, which both callers use to
 * step forward.
 */
#include "url/utf8.hpp"

#include <cstddef>

namespace pexo::url::detail {
namespace {

// Length of the well-formed sequence at `i`, or the length of the maximal
// ill-formed prefix there, negated (at least -1).
int sequence_length(std::string_view text, std::size_t i) noexcept {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) {
    return 1;
  }
  int needed = 0;
  unsigned char lower = 0x80;
  unsigned char upper = 0xBF;
  // 0xC0, 0xC1 and leads above 0xF4 are never well-formed; the tighter second-byte ranges for E0,
  // ED, F0 and F4 exclude overlong forms, surrogates and values past U+10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF) {
    needed = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    needed = 2;
    if (lead == 0xE0) lower = 0xA0;
    if (lead == 0xED) upper = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    needed = 3;
    if (lead == 0xF0) lower = 0x90;
    if (lead == 0xF4) upper = 0x8F;
  } else {
    return -1;
  }
  for (int k = 1; k <= needed; ++k) {
    const std::size_t at = i + static_cast<std::size_t>(k);
    if (at >= text.size()) {
      // For example, E2 82 at the end of the text returns -2: both bytes become one replacement.
      return -k;
    }
    const unsigned char b = byte(at);
    if (b < lower || b > upper) {
      return -k;
    }
    lower = 0x80;
    upper = 0xBF;
  }
  return needed + 1;
}

}  // namespace

bool is_valid_utf8(std::string_view text) noexcept {
  for (std::size_t i = 0; i < text.size();) {
    // An ASCII fast path; sequence_length() gives the same result for these bytes.
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    const int length = sequence_length(text, i);
    if (length < 0) {
      return false;
    }
    i += static_cast<std::size_t>(length);
  }
  return true;
}

std::string repair_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (std::size_t i = 0; i < text.size();) {
    const int length = sequence_length(text, i);
    if (length > 0) {
      out.append(text.substr(i, static_cast<std::size_t>(length)));
      i += static_cast<std::size_t>(length);
    } else {
      out += "\xEF\xBF\xBD";
      // The bad prefix is skipped as a whole, so each maximal ill-formed subsequence yields one
      // replacement character.
      i += static_cast<std::size_t>(-length);
    }
  }
  return out;
}

}  // namespace pexo::url::detail
