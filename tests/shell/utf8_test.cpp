#include "src/lib/utf8.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace pexo::shell {
namespace {

using namespace std::string_view_literals;

TEST(Utf8, AcceptsWellFormedAndRejectsTheRest) {
  struct Case {
    std::string_view bytes;
    bool valid;
  };
  const Case cases[] = {
      {""sv, true},
      {"plain ascii"sv, true},
      {"\0"sv, true},
      {"\xC2\x80"sv, true},          // U+0080
      {"\xDF\xBF"sv, true},          // U+07FF
      {"\xE0\xA0\x80"sv, true},      // U+0800
      {"\xED\x9F\xBF"sv, true},      // U+D7FF
      {"\xEE\x80\x80"sv, true},      // U+E000
      {"\xEF\xBF\xBF"sv, true},      // U+FFFF
      {"\xF0\x90\x80\x80"sv, true},  // U+10000
      {"\xF4\x8F\xBF\xBF"sv, true},  // U+10FFFF
      {"문서"sv, true},
      {"\x80"sv, false},              // lone continuation
      {"\xC0\xAF"sv, false},          // overlong "/"
      {"\xC1\xBF"sv, false},          // overlong
      {"\xE0\x9F\xBF"sv, false},      // overlong 3-byte
      {"\xED\xA0\x80"sv, false},      // U+D800, a surrogate
      {"\xED\xBF\xBF"sv, false},      // U+DFFF
      {"\xF0\x8F\xBF\xBF"sv, false},  // overlong 4-byte
      {"\xF4\x90\x80\x80"sv, false},  // above U+10FFFF
      {"\xF5\x80\x80\x80"sv, false},
      {"\xFF"sv, false},
      {"\xC2"sv, false},          // truncated
      {"\xE2\x82"sv, false},      // truncated
      {"\xF0\x9F\x98"sv, false},  // truncated
      {"\xE2\x28\xA1"sv, false},  // bad second byte
      {"\xE2\x82\x28"sv, false},  // bad third byte
      {"ok\xC3"sv, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << ::testing::PrintToString(c.bytes);
  }
}

}  // namespace
}  // namespace pexo::shell
