// The opener plug-in's native operation against a private default handler.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "default_handler.hpp"
#include "framework/plugins/opener_plugin.hpp"

namespace pexo::fw::plugins {
namespace {

using namespace std::chrono_literals;

// A private default handler is installed for this process, and each address must reach it
// unchanged, percent escapes, query and fragment included.
TEST(OpenerPlugin, OpensTheAddressAsItStandsWithTheDefaultHandler) {
  const menu_testing::DefaultHandler handler;
  handler.install_in_this_process();
  const OpenerPlugin opener;
  const std::vector<std::string> addresses = {"http://127.0.0.1:3000/",
                                              "https://example.com/a%20b?q=1#top"};
  for (const auto& address : addresses) {
    const auto opened = opener.open_url(address);
    ASSERT_TRUE(opened) << opened.error().message;
  }
  // Handlers run as children of their own, in any order.
  auto seen = handler.opened(addresses.size(), 10s);
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, addresses);
}

TEST(OpenerPlugin, FailuresCarryTheReason) {
  const menu_testing::DefaultHandler handler;
  handler.install_in_this_process();
  const OpenerPlugin opener;
  // No handler is installed for this scheme.
  const auto unknown = opener.open_url("x-pexo-nothing:1");
  ASSERT_FALSE(unknown);
  EXPECT_FALSE(unknown.error().message.empty());
  // The explicit length of 22 keeps the NUL and what follows it, so the opener sees the embedded
  // NUL and refuses the address.
  const auto cut = opener.open_url(std::string("http://127.0.0.1/\0evil", 22));
  ASSERT_FALSE(cut);
  EXPECT_EQ(cut.error().message, "the address holds a NUL character");
  // Waiting briefly for one opening and seeing none shows that neither failed call reached the
  // handler.
  EXPECT_TRUE(handler.opened(1, 300ms).empty());
}

// A launcher passed to the constructor is called for each address in order, even for ones it then
// refuses, and its error message is passed through unchanged.
TEST(OpenerPlugin, UsesTheLauncherItIsGiven) {
  std::vector<std::string> seen;
  const OpenerPlugin opener([&seen](std::string_view url) -> std::expected<void, Error> {
    seen.emplace_back(url);
    if (url == "bad") return std::unexpected(Error{"refused"});
    return {};
  });
  EXPECT_TRUE(opener.open_url("http://a/"));
  const auto refused = opener.open_url("bad");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "refused");
  EXPECT_EQ(seen, (std::vector<std::string>{"http://a/", "bad"}));
}

}  // namespace
}  // namespace pexo::fw::plugins
