#include "urlpattern/tokenizer.hpp"

#include <gtest/gtest.h>

#include <string>

namespace pexo::urlpattern {
namespace {

std::string_view type_name(TokenType type) {
  switch (type) {
    case TokenType::Open:
      return "open";
    case TokenType::Close:
      return "close";
    case TokenType::Regexp:
      return "regexp";
    case TokenType::Name:
      return "name";
    case TokenType::Char:
      return "char";
    case TokenType::EscapedChar:
      return "escaped";
    case TokenType::OtherModifier:
      return "modifier";
    case TokenType::Asterisk:
      return "asterisk";
    case TokenType::End:
      return "end";
    case TokenType::InvalidChar:
      return "invalid";
  }
  return "?";
}

// "type:value@index ..." or "error".
std::string describe(std::string_view input, TokenizePolicy policy) {
  std::expected<std::vector<Token>, Error> tokens = tokenize(input, policy);
  if (!tokens) return "error";
  std::string out;
  for (const Token& token : *tokens) {
    if (!out.empty()) out += ' ';
    out += std::string(type_name(token.type)) + ":" + std::string(token.value) + "@" +
           std::to_string(token.index);
  }
  return out;
}

struct TokenCase {
  std::string input;
  std::string strict;   // the strict policy's tokens, or "error"
  std::string lenient;  // empty: the same as strict
};

class TokenTable : public testing::TestWithParam<TokenCase> {};

TEST_P(TokenTable, Tokenizes) {
  const TokenCase& c = GetParam();
  EXPECT_EQ(describe(c.input, TokenizePolicy::Strict), c.strict);
  EXPECT_EQ(describe(c.input, TokenizePolicy::Lenient), c.lenient.empty() ? c.strict : c.lenient);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TokenTable,
    testing::Values(
        TokenCase{"/:id(\\d+)?", "char:/@0 name:id@1 regexp:\\d+@4 modifier:?@9 end:@10", ""},
        TokenCase{"{a*}+", "open:{@0 char:a@1 asterisk:*@2 close:}@3 modifier:+@4 end:@5", ""},
        TokenCase{"\\:x", "escaped::@0 char:x@2 end:@3", ""},
        TokenCase{"(a(?:b))", "regexp:a(?:b)@0 end:@8", ""},
        TokenCase{"(a\\)b)", "regexp:a\\)b@0 end:@6", ""},
        // Names are ECMAScript identifiers, Unicode included; offsets are bytes.
        TokenCase{":caf\xC3\xA9/", "name:caf\xC3\xA9@0 char:/@6 end:@7", ""},
        TokenCase{":a\xE2\x80\x8D", "name:a\xE2\x80\x8D@0 end:@5", ""},
        TokenCase{":$_x1", "name:$_x1@0 end:@5", ""},
        // Faults: strict rejects them, lenient marks them and goes on.
        TokenCase{"a\\", "error", "char:a@0 invalid:\\@1 end:@2"},
        TokenCase{":1", "error", "invalid::@0 char:1@1 end:@2"},
        TokenCase{"(a(b))c", "error", "invalid:(@0 char:a@1 regexp:b@2 char:)@5 char:c@6 end:@7"},
        TokenCase{"(?a)", "error", "invalid:(@0 modifier:?@1 char:a@2 char:)@3 end:@4"},
        TokenCase{"()", "error", "invalid:(@0 char:)@1 end:@2"},
        TokenCase{"(abc", "error", "invalid:(@0 char:a@1 char:b@2 char:c@3 end:@4"},
        TokenCase{"(\xC3\xA9)", "error", "invalid:(@0 char:\xC3\xA9@1 char:)@3 end:@4"},
        TokenCase{"(a\\", "error", "invalid:(@0 char:a@1 invalid:\\@2 end:@3"},
        TokenCase{"", "end:@0", ""}));

}  // namespace
}  // namespace pexo::urlpattern
