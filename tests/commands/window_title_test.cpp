/*
 * Checks window_title_for: Unicode White_Space is trimmed from both ends, an empty result gives
 * "Pexo Ravude" alone, and anything else gets " — Pexo Ravude" appended, with inner spaces and
 * ill-formed bytes kept. A second test sweeps every code point through is_white_space.
 */
#include "src/lib/commands/window_title.hpp"

#include <gtest/gtest.h>

#include <set>

namespace pexo::commands {
namespace {

TEST(WindowTitle, TrimsUnicodeWhiteSpace) {
  struct Case {
    std::string_view requested;
    std::string_view title;
  };
  const Case cases[] = {
      {"", "Pexo Ravude"},
      {"   ", "Pexo Ravude"},
      {"\t\n\v\f\r ", "Pexo Ravude"},
      {"\u0085\u00A0\u1680\u2000\u200A\u2028\u2029\u202F\u205F\u3000", "Pexo Ravude"},
      {"보고서", "보고서 — Pexo Ravude"},
      {"  보고서 \n", "보고서 — Pexo Ravude"},
      {"\u3000a  b\u00A0", "a  b — Pexo Ravude"},
      {"\u2005x\u2009", "x — Pexo Ravude"},
      // Not White_Space: zero width space, Mongolian vowel separator, BOM.
      {"\u200Bx\u200B", "\u200Bx\u200B — Pexo Ravude"},
      {"\u180E", "\u180E — Pexo Ravude"},
      {"\uFEFFx", "\uFEFFx — Pexo Ravude"},
      // Ill-formed UTF-8 is text, and stays as it is.
      {" \xFF ", "\xFF — Pexo Ravude"},
      {"\xC2 x", "\xC2 x — Pexo Ravude"},
      {"x\xE3\x80", "x\xE3\x80 — Pexo Ravude"},
  };
  for (const auto& c : cases) EXPECT_EQ(window_title_for(c.requested), c.title) << c.requested;
}

TEST(WindowTitle, WhiteSpaceIsExactlyTheUnicodeSet) {
  const std::set<char32_t> expected = {0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0x85,
                                       0xA0,   0x1680, 0x2000, 0x2001, 0x2002, 0x2003, 0x2004,
                                       0x2005, 0x2006, 0x2007, 0x2008, 0x2009, 0x200A, 0x2028,
                                       0x2029, 0x202F, 0x205F, 0x3000};
  std::set<char32_t> found;
  // char32_t holds 0x110000, so the increment past 0x10FFFF ends the loop instead of wrapping.
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (is_white_space(c)) found.insert(c);
  }
  // Comparing whole sets reports both missing and extra code points.
  EXPECT_EQ(found, expected);
}

}  // namespace
}  // namespace pexo::commands
