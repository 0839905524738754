/*
 * Checks the UTF-8 helpers: to_valid_utf8 keeps well-formed text and puts one U+FFFD for each
 * maximal ill-formed subpart, decode_utf8_step reports one sequence's code point, length and
 * validity, and append_utf8 encodes code points of every length.
 */
#include "src/lib/commands/utf8_decode.hpp"

#include <gtest/gtest.h>

namespace pexo::commands {
namespace {

TEST(Utf8Decode, IllFormedInputBecomesOneReplacementPerMaximalSubpart) {
  struct Case {
    std::string_view in;
    std::string_view out;
  };
  // For "\xE0\x80\x80" E0 cannot take 80 as its second byte, so E0 alone is one subpart and each
  // 80 another: three replacements; "\xE2\x82" is a valid prefix cut short, so one.
  const Case cases[] = {
      {"", ""},
      {"plain", "plain"},
      {"\xED\x95\x9C\xEA\xB8\x80", "한글"},
      {"\xF0\x9F\x98\x80", "\U0001F600"},
      // The example of the Unicode Standard, section 3.9 (Table 3-8).
      {"\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
       "a\uFFFD\uFFFD\uFFFDb\uFFFDc\uFFFD\uFFFDd"},
      {"\xE2\x82", "\uFFFD"},                            // cut short: one subpart
      {"\xF0\x9F\x98", "\uFFFD"},                        // cut short: one subpart
      {"\xC0\xAF", "\uFFFD\uFFFD"},                      // overlong lead
      {"\xE0\x80\x80", "\uFFFD\uFFFD\uFFFD"},            // overlong three-byte form
      {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},            // surrogate
      {"\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"\xF5\x80", "\uFFFD\uFFFD"},
      {"a\xFF"
       "b",
       "a\uFFFDb"},
      {"\xEF\xBF\xBD", "\uFFFD"},  // a real U+FFFD stays
  };
  for (const auto& c : cases) EXPECT_EQ(to_valid_utf8(c.in), c.out) << c.in;
}

TEST(Utf8Decode, StepsGiveCodePointsAndLengths) {
  // Sequences start at offsets 0, 1, 3, 6 and 10; the final lone 80 is a stray continuation byte.
  const std::string_view text = "a\xC3\xA9\xE2\x80\xA8\xF0\x9F\x98\x80\x80";
  struct Expected {
    char32_t code_point;
    std::size_t length;
    bool valid;
  };
  const Expected steps[] = {
      {U'a', 1, true}, {0xE9, 2, true}, {0x2028, 3, true}, {0x1F600, 4, true}, {0xFFFD, 1, false}};
  std::size_t offset = 0;
  for (const auto& e : steps) {
    ASSERT_LT(offset, text.size());
    const Utf8Step step = decode_utf8_step(text, offset);
    EXPECT_EQ(step.code_point, e.code_point) << offset;
    EXPECT_EQ(step.length, e.length) << offset;
    EXPECT_EQ(step.valid, e.valid) << offset;
    offset += step.length;
  }
  // The lengths add up to the text's 11 bytes, so stepping lands exactly on the end.
  EXPECT_EQ(offset, text.size());
}

TEST(Utf8Decode, AppendWritesEveryLength) {
  std::string out;
  for (const char32_t c : {U'A', U'\u00E9', U'\u2014', U'\U0010FFFF'}) append_utf8(out, c);
  EXPECT_EQ(out, "A\u00E9\u2014\U0010FFFF");
}

}  // namespace
}  // namespace pexo::commands
