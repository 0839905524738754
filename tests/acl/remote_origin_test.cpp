// A capability's remote origin and the pages its pattern accepts.
#include "framework/acl/remote_origin.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pexo::acl_test {
namespace {

TEST(RemoteOrigin, MissingEmptyOrRootPartsBecomeWildcards) {
  struct Case {
    std::string origin;
    std::string pathname;
    std::string search;
    std::string hash;
  };
  const std::vector<Case> cases = {
      {"https://app.pexo-ravude.com", "*", "*", "*"},
      {"http://localhost:3000", "*", "*", "*"},
      {"http://localhost:3000/", "*", "*", "*"},
      {"https://a.example/app", "/app", "*", "*"},
      {"https://a.example/?q=1", "*", "q=1", "*"},
      {"https://a.example?q=1", "*", "q=1", "*"},
      {"https://a.example#top", "*", "*", "top"},
      {"https://a.example/app#top", "/app", "*", "top"},
      {"https://a.example/?#", "*", "*", "*"},
      {"https://a.example/x?y#z", "/x", "y", "z"},
  };
  for (const auto& c : cases) {
    const auto compiled = fw::acl::compile_remote_origin(c.origin);
    ASSERT_TRUE(compiled.has_value()) << c.origin << ": " << compiled.error();
    // The original text is kept verbatim, trailing slash included, whatever the pattern
    // normalises.
    EXPECT_EQ(compiled->text, c.origin);
    EXPECT_EQ(compiled->pattern.pathname(), c.pathname) << c.origin;
    EXPECT_EQ(compiled->pattern.search(), c.search) << c.origin;
    EXPECT_EQ(compiled->pattern.hash(), c.hash) << c.origin;
  }
}

TEST(RemoteOrigin, AcceptsEveryPageOfItsOriginAndNoOther) {
  const auto origin = fw::acl::compile_remote_origin("https://app.pexo-ravude.com");
  ASSERT_TRUE(origin.has_value()) << origin.error();
  EXPECT_EQ(origin->text, "https://app.pexo-ravude.com");
  // Accepted pages differ only in path, query, fragment or the explicit default port 443. Rejected
  // ones change the scheme, the port, or the host by a suffix, a prefix or a shorter TLD.
  const std::vector<std::pair<std::string, bool>> pages = {
      {"https://app.pexo-ravude.com/", true},
      {"https://app.pexo-ravude.com/dashboard", true},
      {"https://app.pexo-ravude.com/dashboard?doc=42#top", true},
      {"https://app.pexo-ravude.com/a/b/c?x=%20y#", true},
      {"https://app.pexo-ravude.com:443/", true},
      {"http://app.pexo-ravude.com/", false},
      {"https://app.pexo-ravude.com:444/", false},
      {"https://app.pexo-ravude.co/", false},
      {"https://www.app.pexo-ravude.com/", false},
      {"https://app.pexo-ravude.com.example/", false},
      {"wss://app.pexo-ravude.com/", false},
  };
  // The same pages against a production origin written with a root path and
  // an empty query and fragment.
  const auto rooted = fw::acl::compile_remote_origin("https://app.pexo-ravude.com/?#");
  ASSERT_TRUE(rooted.has_value()) << rooted.error();
  for (const auto& [page, accepted] : pages) {
    const auto url = url::Url::parse(page);
    ASSERT_TRUE(url.has_value()) << page;
    // Both origins must agree on every page, showing that a root path with an empty query and
    // fragment widens nothing.
    EXPECT_EQ(origin->pattern.test(*url), accepted) << page;
    EXPECT_EQ(rooted->pattern.test(*url), accepted) << page;
  }
}

TEST(RemoteOrigin, AnOriginThatIsNoPatternIsAnError) {
  // The cases are an unclosed IPv6 bracket, a space in the host and a port above 65535.
  for (const char* origin : {"https://[::1", "http://exa mple.com", "https://a.example:99999"}) {
    const auto compiled = fw::acl::compile_remote_origin(origin);
    EXPECT_FALSE(compiled.has_value()) << origin;
    // Guards error() so a wrongly accepted origin fails only the check above instead of reading an
    // absent error.
    if (!compiled) {
      EXPECT_FALSE(compiled.error().empty()) << origin;
    }
  }
}

}  // namespace
}  // namespace pexo::acl_test
