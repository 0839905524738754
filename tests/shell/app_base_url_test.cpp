/*
 * Checks two functions. app_base_url reads PEXO_APP_URL on every call and returns it verbatim,
 * falling back to the default local address when it is unset or not UTF-8. window_address drops
 * only trailing slashes from a base, appends "/dashboard" and parses the result as a URL, which
 * lowers scheme and host and drops default ports. When parsing fails, its error is the parser's
 * error kind by name.
 */
#include "src/lib/app_base_url.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>
#include <vector>

namespace pexo::shell {
namespace {

class AppBaseUrl : public ::testing::Test {
 protected:
  // Each test ends with the variable unset, so later tests see the default.
  void TearDown() override { ::unsetenv("PEXO_APP_URL"); }
};

TEST_F(AppBaseUrl, ReadsTheEnvironmentAfreshAndUnchanged) {
  ::unsetenv("PEXO_APP_URL");
  EXPECT_EQ(app_base_url(), "http://localhost:3000");
  // Values are set one after another without clearing, so each check shows a fresh read; empty,
  // padded and non-address text all come back as set.
  for (const char* value : {"", "  spaced  ", "https://office.example.com/", "no address at all",
                            "http://localhost:3000///", "문서"}) {
    ::setenv("PEXO_APP_URL", value, 1);
    EXPECT_EQ(app_base_url(), value);
  }
  // Not UTF-8: treated as unset.
  for (const char* value : {"\xff", "http://\xc0\xaf", "http://x/\xed\xa0\x80"}) {
    ::setenv("PEXO_APP_URL", value, 1);
    // PrintToString shows the raw bytes escaped in the failure message.
    EXPECT_EQ(app_base_url(), "http://localhost:3000") << ::testing::PrintToString(value);
  }
  ::unsetenv("PEXO_APP_URL");
  EXPECT_EQ(app_base_url(), "http://localhost:3000");
}

TEST(WindowAddress, TrimsSlashesAppendsDashboardAndNormalises) {
  struct Case {
    std::string base;
    std::string href;
  };
  const std::vector<Case> cases = {
      {"http://localhost:3000", "http://localhost:3000/dashboard"},
      {"http://localhost:3000/", "http://localhost:3000/dashboard"},
      {"http://localhost:3000///", "http://localhost:3000/dashboard"},
      {"https://office.example.com/team/", "https://office.example.com/team/dashboard"},
      {"https://office.example.com/team//app//", "https://office.example.com/team//app/dashboard"},
      {"HTTPS://OFFICE.Example.COM", "https://office.example.com/dashboard"},
      {"http://example.com:80/", "http://example.com/dashboard"},
      {"https://example.com:443", "https://example.com/dashboard"},
      {"http://example.com:8080", "http://example.com:8080/dashboard"},
      // Only slashes at the end go; other characters and leading ones stay.
      {"  http://example.com/ ", "http://example.com/%20/dashboard"},
      {"http://example.com/?q=/", "http://example.com/?q=/dashboard"},
      // A host name followed by ":" and a port is a scheme and a path.
      {"localhost:3000", "localhost:3000/dashboard"},
      {"localhost:3000/app/", "localhost:3000/app/dashboard"},
  };
  // For the padded base the last character is a space, so no slash is trimmed and "/dashboard"
  // follows it; the parser strips the outer spaces and encodes the inner one as %20.
  for (const Case& c : cases) {
    const auto address = window_address(c.base);
    // ASSERT stops at the first base that fails to parse, with its error text in the message.
    ASSERT_TRUE(address) << c.base << ": " << address.error();
    EXPECT_EQ(address->href(), c.href) << c.base;
  }
  // "localhost:3000" parses with "localhost" as its scheme, not as a host with a port.
  const auto scheme = window_address("localhost:3000");
  ASSERT_TRUE(scheme);
  EXPECT_EQ(scheme->scheme(), "localhost");
}

TEST(WindowAddress, FailsWithTheErrorKindName) {
  struct Case {
    std::string base;
    std::string_view error;
  };
  // Bases with no scheme fail as relative addresses; the rest fail in the host, port or IPv6
  // parts.
  const std::vector<Case> cases = {
      {"", "RelativeUrlWithoutBase"},
      {"/", "RelativeUrlWithoutBase"},
      {"example.com", "RelativeUrlWithoutBase"},
      {"example.com/office/", "RelativeUrlWithoutBase"},
      {"http://exa mple.com", "InvalidDomainCharacter"},
      {"http://example.com:99999", "InvalidPort"},
      {"http://[::1", "InvalidIpv6Address"},
  };
  for (const Case& c : cases) {
    const auto address = window_address(c.base);
    // The streamed href is evaluated only when the assertion fails, that is, when the base did
    // parse, so the dereference is valid there.
    ASSERT_FALSE(address) << c.base << " parsed as " << address->href();
    EXPECT_EQ(address.error(), c.error) << c.base;
  }
}

}  // namespace
}  // namespace pexo::shell
