#include "semver/semver.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using pexo::semver::Identifier;
using pexo::semver::parse;
using pexo::semver::Version;

Identifier num(std::uint64_t n) {
  return Identifier{n};
}
Identifier alnum(std::string text) {
  return Identifier{std::move(text)};
}

TEST(Semver, ParsesAndFormatsBack) {
  struct Case {
    std::string text;
    Version expected;
  };
  const std::vector<Case> cases = {
      {"0.1.0", {0, 1, 0, {}, {}}},
      {"1.2.3", {1, 2, 3, {}, {}}},
      {"10.20.30", {10, 20, 30, {}, {}}},
      {"0.0.0", {0, 0, 0, {}, {}}},
      {"18446744073709551615.0.18446744073709551615",
       {18446744073709551615ULL, 0, 18446744073709551615ULL, {}, {}}},
      {"1.0.0-alpha", {1, 0, 0, {alnum("alpha")}, {}}},
      {"1.0.0-alpha.1", {1, 0, 0, {alnum("alpha"), num(1)}, {}}},
      {"1.0.0-0.3.7", {1, 0, 0, {num(0), num(3), num(7)}, {}}},
      {"1.0.0-x.7.z.92", {1, 0, 0, {alnum("x"), num(7), alnum("z"), num(92)}, {}}},
      {"1.0.0-x-y-z.--", {1, 0, 0, {alnum("x-y-z"), alnum("--")}, {}}},
      {"1.0.0-0A.is.legal", {1, 0, 0, {alnum("0A"), alnum("is"), alnum("legal")}, {}}},
      {"1.0.0-alpha+001", {1, 0, 0, {alnum("alpha")}, {"001"}}},
      {"1.0.0+20130313144700", {1, 0, 0, {}, {"20130313144700"}}},
      {"1.0.0-beta+exp.sha.5114f85", {1, 0, 0, {alnum("beta")}, {"exp", "sha", "5114f85"}}},
      {"1.0.0+21AF26D3----117B344092BD", {1, 0, 0, {}, {"21AF26D3----117B344092BD"}}},
  };
  for (const auto& c : cases) {
    const auto parsed = parse(c.text);
    ASSERT_TRUE(parsed.has_value()) << c.text << ": " << parsed.error();
    EXPECT_EQ(*parsed, c.expected) << c.text;
    EXPECT_EQ(pexo::semver::to_string(*parsed), c.text);
  }
}

TEST(Semver, NumericAndAlphanumericIdentifiersDiffer) {
  const auto parsed = parse("1.0.0-1.a1");
  ASSERT_TRUE(parsed.has_value());
  ASSERT_EQ(parsed->pre.size(), 2u);
  EXPECT_TRUE(parsed->pre[0].is_numeric());
  EXPECT_FALSE(parsed->pre[1].is_numeric());
}

TEST(Semver, RejectsMalformedTextWithADescription) {
  struct Case {
    std::string text;
    std::string description;  // a part of the error text
  };
  const std::vector<Case> cases = {
      {"", "empty string"},
      {"1", "unexpected end of input while parsing minor version number"},
      {"1.2", "unexpected end of input while parsing patch version number"},
      {"1.2.", "unexpected end of input while parsing patch version number"},
      {"1..3", "unexpected character '.' at offset 2 while parsing minor version number"},
      {"v1.0.0", "unexpected character 'v' at offset 0"},
      {" 1.0.0", "unexpected character byte 0x20 at offset 0"},
      {"1.0.0 ", "unexpected character byte 0x20 at offset 5 after the version"},
      {"1.0.0\n", "byte 0x0a at offset 5"},
      {"1.2.3.4", "unexpected character '.' at offset 5 after the version"},
      {"01.0.0", "invalid leading zero in major version number at offset 0"},
      {"1.01.0", "invalid leading zero in minor version number at offset 2"},
      {"1.0.00", "invalid leading zero in patch version number at offset 4"},
      {"1.0.0-01", "invalid leading zero in numeric pre-release identifier at offset 6"},
      {"1.0.0-a.00.b", "invalid leading zero in numeric pre-release identifier at offset 8"},
      {"18446744073709551616.0.0", "major version number exceeds the 64-bit range"},
      {"0.0.99999999999999999999", "patch version number exceeds the 64-bit range"},
      {"1.0.0-18446744073709551616", "pre-release identifier exceeds the 64-bit range"},
      {"1.0.0-", "empty identifier segment in pre-release identifier at offset 6"},
      {"1.0.0-a..b", "empty identifier segment in pre-release identifier at offset 8"},
      {"1.0.0-a.", "empty identifier segment in pre-release identifier at offset 8"},
      {"1.0.0-+b", "empty identifier segment in pre-release identifier at offset 6"},
      {"1.0.0+", "empty identifier segment in build metadata at offset 6"},
      {"1.0.0+a..b", "empty identifier segment in build metadata at offset 8"},
      {"1.0.0+a+b", "unexpected character '+' at offset 7 in build metadata"},
      {"1.0.0-a_b", "unexpected character '_' at offset 7 in pre-release identifier"},
      {"1.0.0-é", "unexpected character byte 0xc3 at offset 6 in pre-release identifier"},
      {"-1.0.0", "unexpected character '-' at offset 0 while parsing major version number"},
      {"1.-1.0", "while parsing minor version number"},
  };
  for (const auto& c : cases) {
    const auto parsed = parse(c.text);
    ASSERT_FALSE(parsed.has_value()) << '"' << c.text << "\" parsed";
    EXPECT_NE(parsed.error().find(c.description), std::string::npos)
        << '"' << c.text << "\" gave: " << parsed.error();
  }
}

}  // namespace
