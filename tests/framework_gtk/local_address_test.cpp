/*
 * Checks split_local_address against a table of addresses. For the given scheme, matched
 * regardless of case, it must split out the authority, which runs from "//" to the next "/", "?"
 * or "#". The path that follows stops at "?" or "#", stays percent-encoded, and becomes "/" when
 * empty. Anything that does not start with the scheme followed by "://" must give no value.
 */
#include "framework/backends/gtk/local_address.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace pexo::fw::gtk {
namespace {

struct Case {
  std::string_view address;
  std::optional<std::string_view> authority;  // none: not an address of the scheme
  std::string_view path;
};

TEST(LocalAddress, SplitsAuthorityAndEncodedPath) {
  const Case cases[] = {
      {"pexo://localhost/", "localhost", "/"},
      {"pexo://localhost", "localhost", "/"},
      {"pexo://localhost?q=1", "localhost", "/"},
      {"pexo://localhost/index.html", "localhost", "/index.html"},
      {"pexo://localhost/a/b/?x=1#top", "localhost", "/a/b/"},
      {"pexo://localhost/%E2%80%A6%20x", "localhost", "/%E2%80%A6%20x"},
      {"pexo://localhost/a#frag?not-query", "localhost", "/a"},
      {"PEXO://localhost/x", "localhost", "/x"},
      {"pexo://other.host/x", "other.host", "/x"},
      {"pexo://localhost:8080/", "localhost:8080", "/"},
      {"pexo://user@localhost/", "user@localhost", "/"},
      {"pexo:///x", "", "/x"},
      {"pexo:localhost/x", std::nullopt, ""},
      {"pexox://localhost/", std::nullopt, ""},
      {"http://localhost/", std::nullopt, ""},
      {"pexo", std::nullopt, ""},
      {"", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    const auto parts = split_local_address(c.address, "pexo");
    // Whether a value exists must match first; authority and path are compared only when both
    // sides have one.
    ASSERT_EQ(parts.has_value(), c.authority.has_value());
    if (!parts) continue;
    EXPECT_EQ(parts->authority, *c.authority);
    EXPECT_EQ(parts->path, c.path);
  }
}

}  // namespace
}  // namespace pexo::fw::gtk
