/*
 * Checks that BridgeKey::draw gives lower-case hex text twice BridgeKey::byte_count characters
 * long, and that 64 draws give 64 different texts. It also checks that matches accepts only the
 * key's own text, refusing the empty text, texts one character shorter or longer, a changed last
 * character, a prefix, all-NUL text and the upper-case form.
 */
#include "framework/bridge/bridge_key.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

namespace pexo::fw::bridge {
namespace {

TEST(BridgeKey, IsSixteenFreshBytesInHex) {
  std::set<std::string> seen;
  for (int i = 0; i < 64; ++i) {
    auto key = BridgeKey::draw();
    ASSERT_TRUE(key) << key.error();
    const std::string text(key->text());
    ASSERT_EQ(text.size(), 2 * BridgeKey::byte_count);
    EXPECT_EQ(text.find_first_not_of("0123456789abcdef"), std::string::npos) << text;
    seen.insert(text);
  }
  EXPECT_EQ(seen.size(), 64U);
}

TEST(BridgeKey, MatchesOnlyItsOwnText) {
  const auto key = BridgeKey::draw();
  ASSERT_TRUE(key);
  const std::string own(key->text());
  EXPECT_TRUE(key->matches(own));

  std::string last_changed = own;
  // Only the final character differs, so a comparison that stops early or compares just a prefix
  // would wrongly accept it.
  last_changed.back() = last_changed.back() == '0' ? '1' : '0';
  std::string upper = own;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::string cases[] = {
      "", own.substr(1), own + "0", last_changed, own.substr(0, 16), std::string(own.size(), '\0'),
  };
  for (const auto& candidate : cases) EXPECT_FALSE(key->matches(candidate)) << candidate;
  // A key made only of digits is unchanged by upper-casing, so this case is checked only when the
  // text actually differs.
  if (upper != own) {
    EXPECT_FALSE(key->matches(upper));
  }
}

}  // namespace
}  // namespace pexo::fw::bridge
