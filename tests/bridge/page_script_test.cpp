/*
 * Checks that the embedded page script equals bridge.js byte for byte. It also checks that
 * page_script puts a freshly drawn key in place of the one placeholder, and that the handler and
 * API names the native side looks for are still in it.
 */
#include "framework/bridge/page_script.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace pexo::fw::bridge {
namespace {

std::size_t count(std::string_view text, std::string_view part) {
  std::size_t n = 0;
  // Resumes one character after each hit, so overlapping matches are counted too.
  for (auto at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(PageScript, IsTheSourceFileAsItStands) {
  // Binary mode keeps line endings as stored, so the comparison is exact.
  std::ifstream file(PEXO_SOURCE_DIR "/framework/bridge/bridge.js", std::ios::binary);
  ASSERT_TRUE(file);
  std::stringstream text;
  text << file.rdbuf();
  EXPECT_EQ(page_script_source, text.str());
}

TEST(PageScript, CarriesTheKeyOnceInPlaceOfThePlaceholder) {
  const auto key = BridgeKey::draw();
  ASSERT_TRUE(key);
  const std::string script = page_script(*key);
  EXPECT_EQ(count(script, key->text()), 1U);
  EXPECT_EQ(count(script, "@PEXO_BRIDGE_KEY@"), 0U);
  EXPECT_EQ(count(page_script_source, "@PEXO_BRIDGE_KEY@"), 1U);
  // 17 is the length of "@PEXO_BRIDGE_KEY@", so the script differs from the source only by that
  // one swap.
  EXPECT_EQ(script.size(), page_script_source.size() - 17 + key->text().size());
  // The names the native side relies on.
  EXPECT_NE(script.find("handlers." + std::string(message_handler_name) + ";"), std::string::npos);
  EXPECT_NE(script.find("'" + std::string(page_api_name) + "'"), std::string::npos);
}

}  // namespace
}  // namespace pexo::fw::bridge
