// The escaping that keeps text from the page on one diagnostic line.
#include "src/lib/diagnostic_log.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace pexo::shell {
namespace {

TEST(EscapeLogText, LineBreaksAndControlsAreEscapedOrdinaryTextIsNot) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"/home/a/보고서 (1).docx", "/home/a/보고서 (1).docx"},
      {"C:\\Users\\a b.txt", "C:\\Users\\a b.txt"},
      {"a\nb", "a\\nb"},
      {"a\r\n[pexo] open_external ok", "a\\r\\n[pexo] open_external ok"},
      {"\t", "\\t"},
      {std::string("a\0b", 3), "a\\u{0}b"},
      {"\x1b[31mred", "\\u{1b}[31mred"},
      {"\x7f", "\\u{7f}"},
      {"\xc2\x85|\xc2\x9b|\xc2\xa0", "\\u{85}|\\u{9b}|\xc2\xa0"},  // NEL, CSI; NBSP stays
      {"a\u2028b\u2029c", "a\\u{2028}b\\u{2029}c"},
      {"\xff|\xe2\x80", "\xef\xbf\xbd|\xef\xbf\xbd"},  // ill-formed UTF-8
      {"\U0001F600", "\U0001F600"},
  };
  for (const auto& [text, escaped] : cases) {
    EXPECT_EQ(escape_log_text(text), escaped) << text;
  }
}

}  // namespace
}  // namespace pexo::shell
