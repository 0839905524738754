#include "src/lib/commands/session_cookie.hpp"

#include <gtest/gtest.h>

#include <optional>

#include "src/lib/commands/utf8_decode.hpp"

namespace pexo::commands {
namespace {

// Reads a double-quoted JavaScript string literal at `at` as a JavaScript
// parser would, for the escapes the script may hold; none when the literal
// is cut short or holds a raw line terminator.
std::optional<std::string> read_literal(std::string_view script, std::size_t& at) {
  if (at >= script.size() || script[at] != '"') return std::nullopt;
  std::string value;
  for (++at; at < script.size();) {
    const char c = script[at];
    if (c == '"') {
      ++at;
      return value;
    }
    if (c == '\n' || c == '\r') return std::nullopt;
    if (script.substr(at).starts_with("\u2028") || script.substr(at).starts_with("\u2029")) {
      return std::nullopt;  // line terminators in older engines
    }
    if (c != '\\') {
      value.push_back(c);
      ++at;
      continue;
    }
    if (at + 1 >= script.size()) return std::nullopt;
    const char escaped = script[at + 1];
    at += 2;
    if (escaped == 'n') {
      value.push_back('\n');
    } else if (escaped == 'r') {
      value.push_back('\r');
    } else if (escaped == 'u') {
      if (at + 4 > script.size()) return std::nullopt;
      append_utf8(
          value, static_cast<char32_t>(std::stoul(std::string(script.substr(at, 4)), nullptr, 16)));
      at += 4;
    } else if (escaped == '\\' || escaped == '"') {
      value.push_back(escaped);
    } else {
      return std::nullopt;  // the script never writes other escapes
    }
  }
  return std::nullopt;
}

struct Parsed {
  std::string cookie;
  std::string href;
};

// The two strings of a script of exactly the expected shape, or none.
std::optional<Parsed> parse_script(std::string_view script) {
  constexpr std::string_view first = "document.cookie = ";
  constexpr std::string_view second = "; window.location.href = ";
  if (!script.starts_with(first)) return std::nullopt;
  std::size_t at = first.size();
  auto cookie = read_literal(script, at);
  if (!cookie || script.substr(at, second.size()) != second) return std::nullopt;
  at += second.size();
  auto href = read_literal(script, at);
  if (!href || script.substr(at) != ";") return std::nullopt;
  return Parsed{*cookie, *href};
}

TEST(SessionCookie, ScriptCharacterForCharacter) {
  EXPECT_EQ(*session_cookie_script("abc.def", "http://localhost:3000"),
            "document.cookie = \"better-auth.session_token=abc.def; Path=/; SameSite=Lax; "
            "Max-Age=2592000\"; window.location.href = \"http://localhost:3000/dashboard\";");
  EXPECT_EQ(*session_cookie_script("", "https://app.example/"),
            "document.cookie = \"better-auth.session_token=; Path=/; SameSite=Lax; "
            "Max-Age=2592000\"; window.location.href = \"https://app.example//dashboard\";");
}

TEST(SessionCookie, HostileTextStaysInsideItsStrings) {
  struct Case {
    std::string_view token;
    std::string_view base;
    std::string_view value;    // the cookie value the page stores
    std::string_view escaped;  // how the token appears in the script
  };
  const Case cases[] = {
      {"a\"b\"\"c", "http://x", "abc", "abc"},
      {"\"", "http://x", "", ""},
      {"ab\\", "http://x", "ab\\", "ab\\\\"},
      {"\\\"", "http://x", "\\", "\\\\"},
      {"a\u2028b\u2029", "http://x", "a\u2028b\u2029", "a\\u2028b\\u2029"},
      {"a\x01\x1F\x7F", "http://x", "a\x01\x1F\x7F", "a\\u0001\\u001F\\u007F"},
      {"</script><script>alert(1)</script>", "http://x", "</script><script>alert(1)</script>",
       "\\u003C/script>\\u003Cscript>alert(1)\\u003C/script>"},
      {"\"; alert(1); \"", "http://x", "", ""},
      {"tok; Domain=evil.example; Max-Age=0", "http://x", "tok", "tok"},
      {"x\xFFy", "http://x", "x\uFFFDy", "x\uFFFDy"},
      {"토큰 값", "http://x", "토큰 값", "토큰 값"},
      {"ok", "http://x/\";alert(1);//\\\n", "ok", "ok"},
  };
  for (const auto& c : cases) {
    const std::string script = session_cookie_script(c.token, c.base).value_or("");
    const auto parsed = parse_script(script);
    ASSERT_TRUE(parsed.has_value()) << script;
    EXPECT_EQ(parsed->cookie, "better-auth.session_token=" + std::string(c.value) +
                                  "; Path=/; SameSite=Lax; Max-Age=2592000")
        << script;
    EXPECT_NE(script.find("=" + std::string(c.escaped) + "; Path=/;"), std::string::npos) << script;
    if (c.base == "http://x") {
      EXPECT_EQ(parsed->href, "http://x/dashboard");
    }
  }
  const auto parsed =
      parse_script(session_cookie_script("ok", "http://x/\";alert(1);//\\\n").value_or(""));
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(parsed->href, "http://x/\";alert(1);//\\\n/dashboard");
}

// A line break would end the cookie and start one of the token's choosing.
TEST(SessionCookie, ATokenWithALineBreakGetsNoScript) {
  for (const std::string_view token : {"a\nb", "a\rb", "\n", "ok\r\nevil=1; Path=/", "x\"\ny"}) {
    EXPECT_FALSE(session_cookie_script(token, "http://x").has_value()) << token;
  }
  // After the first ";" a line break is an attribute's text, and goes with it.
  EXPECT_TRUE(session_cookie_script("tok; a\nb", "http://x").has_value());
}

TEST(SessionCookie, CleaningRemovesQuotesAndAttributes) {
  EXPECT_EQ(clean_session_token("a\"b"), "ab");
  EXPECT_EQ(clean_session_token("a;b"), "a");
  EXPECT_EQ(clean_session_token(";"), "");
  EXPECT_EQ(clean_session_token("a=b,c d"), "a=b,c d");
}

}  // namespace
}  // namespace pexo::commands
