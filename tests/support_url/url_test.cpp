// What the WPT data does not pin down: error kinds and their names, the facts
// the URL Pattern code reads, setter results, ill-formed UTF-8 input.

#include "url/url.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "wpt_data.hpp"

namespace {

using pexo::url::error_name;
using pexo::url::ParseError;
using pexo::url::Url;

struct ErrorCase {
  std::string_view input;
  std::string_view base;  // empty: no base
  std::string_view name;
};

TEST(UrlErrors, EachFailureHasItsKind) {
  const ErrorCase cases[] = {
      {"", "", "RelativeUrlWithoutBase"},
      {"/dashboard", "", "RelativeUrlWithoutBase"},
      {"example.com", "", "RelativeUrlWithoutBase"},
      {"a", "mailto:x@y", "RelativeUrlWithCannotBeABaseBase"},
      {"http://", "", "EmptyHost"},
      {"http://user@/x", "", "EmptyHost"},
      {"http://:80/", "", "EmptyHost"},
      {"http://h:65536/", "", "InvalidPort"},
      {"http://h:8o/", "", "InvalidPort"},
      {"http://1.2.3.256/", "", "InvalidIpv4Address"},
      {"http://0x100000000/", "", "InvalidIpv4Address"},
      {"http://[::1/", "", "InvalidIpv6Address"},
      {"http://[1:2:3:4:5:6:7:8:9]/", "", "InvalidIpv6Address"},
      {"http://a<b/", "", "InvalidDomainCharacter"},
      {"http://a%25b/", "", "InvalidDomainCharacter"},
      {"sc://a b/", "", "InvalidDomainCharacter"},
      {"https://xn--a/", "", "IdnaError"},
      {"https://%C2%AD/", "", "IdnaError"},
      {"http://%FF/", "", "IdnaError"},
  };
  for (const ErrorCase& c : cases) {
    std::optional<Url> base;
    if (!c.base.empty()) {
      base = *Url::parse(c.base);
    }
    const auto url = Url::parse(c.input, base ? &*base : nullptr);
    ASSERT_FALSE(url) << c.input << " parses as " << url->href();
    EXPECT_EQ(error_name(url.error()), c.name) << c.input;
  }
}

TEST(UrlErrors, NamesAreTheEnumeratorNames) {
  const std::pair<ParseError, std::string_view> names[] = {
      {ParseError::EmptyHost, "EmptyHost"},
      {ParseError::IdnaError, "IdnaError"},
      {ParseError::InvalidPort, "InvalidPort"},
      {ParseError::InvalidIpv4Address, "InvalidIpv4Address"},
      {ParseError::InvalidIpv6Address, "InvalidIpv6Address"},
      {ParseError::InvalidDomainCharacter, "InvalidDomainCharacter"},
      {ParseError::RelativeUrlWithoutBase, "RelativeUrlWithoutBase"},
      {ParseError::RelativeUrlWithCannotBeABaseBase, "RelativeUrlWithCannotBeABaseBase"},
  };
  for (const auto& [error, name] : names) {
    EXPECT_EQ(error_name(error), name);
  }
}

TEST(UrlParse, HostAndPortWithoutSchemeReadsAsScheme) {
  const auto url = Url::parse("localhost:3000/x");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->scheme(), "localhost");
  EXPECT_EQ(url->protocol(), "localhost:");
  EXPECT_EQ(url->pathname(), "3000/x");
  EXPECT_TRUE(url->has_opaque_path());
  EXPECT_FALSE(url->has_host());
  EXPECT_EQ(url->href(), "localhost:3000/x");
}

TEST(UrlParse, NormalisesSchemeHostAndDefaultPort) {
  struct Case {
    std::string_view input;
    std::string_view href;
  };
  const Case cases[] = {
      {"HTTP://EXAMPLE.COM:80/a", "http://example.com/a"},
      {"https://Example.com:443", "https://example.com/"},
      {"http://127.0.0.1:3000", "http://127.0.0.1:3000/"},
      {"WS://h:80/", "ws://h/"},
      {"ftp://h:21/", "ftp://h/"},
  };
  for (const Case& c : cases) {
    const auto url = Url::parse(c.input);
    ASSERT_TRUE(url) << c.input;
    EXPECT_EQ(url->href(), c.href);
  }
}

TEST(UrlParse, ComponentsAndFacts) {
  const auto url = Url::parse("HTTPS://us%65r:p@ss@Host.Example:8443/p/./a/../b?q=1#f");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->href(), "https://us%65r:p%40ss@host.example:8443/p/b?q=1#f");
  EXPECT_EQ(url->origin(), "https://host.example:8443");
  EXPECT_EQ(url->username(), "us%65r");
  EXPECT_EQ(url->password(), "p%40ss");
  EXPECT_EQ(url->host(), "host.example:8443");
  EXPECT_EQ(url->hostname(), "host.example");
  EXPECT_EQ(url->port(), "8443");
  EXPECT_EQ(url->port_number(), std::optional<std::uint16_t>(8443));
  EXPECT_EQ(url->pathname(), "/p/b");
  EXPECT_EQ(url->search(), "?q=1");
  EXPECT_EQ(url->hash(), "#f");
  EXPECT_TRUE(url->is_special());
  EXPECT_TRUE(url->has_host());
  EXPECT_FALSE(url->has_opaque_path());

  const auto plain = Url::parse("sc:/x?#");
  ASSERT_TRUE(plain);
  EXPECT_FALSE(plain->is_special());
  EXPECT_FALSE(plain->has_host());
  EXPECT_FALSE(plain->port_number());
  EXPECT_EQ(plain->search(), "");
  EXPECT_EQ(plain->hash(), "");
  EXPECT_EQ(plain->href(), "sc:/x?#");

  const auto empty_host = Url::parse("file:///etc/hosts");
  ASSERT_TRUE(empty_host);
  EXPECT_TRUE(empty_host->has_host());
  EXPECT_EQ(empty_host->hostname(), "");
}

TEST(UrlParse, RelativeToABaseWithAPath) {
  const auto base = Url::parse("http://127.0.0.1:3000/app/");
  ASSERT_TRUE(base);
  struct Case {
    std::string_view input;
    std::string_view href;
  };
  const Case cases[] = {
      {"dashboard", "http://127.0.0.1:3000/app/dashboard"},
      {"/dashboard", "http://127.0.0.1:3000/dashboard"},
      {"../../x", "http://127.0.0.1:3000/x"},
      {"?q", "http://127.0.0.1:3000/app/?q"},
      {"//other/y", "http://other/y"},
      {"https:z", "https://z/"},
  };
  for (const Case& c : cases) {
    const auto url = Url::parse(c.input, &*base);
    ASSERT_TRUE(url) << c.input;
    EXPECT_EQ(url->href(), c.href) << c.input;
  }
}

TEST(UrlParse, IllFormedUtf8IsReadAsReplacementCharacters) {
  const auto path = Url::parse(
      "http://h/a\xFF"
      "b\xE2\x82");
  ASSERT_TRUE(path);
  EXPECT_EQ(path->pathname(), "/a%EF%BF%BDb%EF%BF%BD");
  const auto host = Url::parse("http://h\xC3/");
  ASSERT_FALSE(host);
  EXPECT_EQ(host.error(), ParseError::IdnaError);
  const auto opaque = Url::parse("sc://h\xC3/");
  ASSERT_TRUE(opaque);
  EXPECT_EQ(opaque->hostname(), "h%EF%BF%BD");
}

TEST(UrlSetters, ReportWhetherTheValueWasTaken) {
  Url url = *Url::parse("http://example.net:8080/p");
  EXPECT_FALSE(url.set_protocol("sc"));  // special to non-special
  EXPECT_TRUE(url.set_protocol("https"));
  EXPECT_FALSE(url.set_port("x"));
  EXPECT_TRUE(url.set_port("443"));
  EXPECT_EQ(url.href(), "https://example.net/p");
  EXPECT_FALSE(url.set_host("[::1"));
  EXPECT_FALSE(url.set_hostname("a:1"));
  EXPECT_TRUE(url.set_username("u"));
  EXPECT_TRUE(url.set_password(""));
  EXPECT_EQ(url.href(), "https://u@example.net/p");
  // The hostname is applied before the port fails, as in the standard.
  EXPECT_FALSE(url.set_host("example.com:65536"));
  EXPECT_EQ(url.href(), "https://u@example.com/p");
  EXPECT_FALSE(url.set_href("not a url"));
  EXPECT_EQ(url.href(), "https://u@example.com/p");

  Url file = *Url::parse("file:///x");
  EXPECT_FALSE(file.set_username("u"));
  EXPECT_FALSE(file.set_port("1"));
  Url opaque = *Url::parse("mailto:a@b");
  EXPECT_FALSE(opaque.set_host("h"));
  opaque.set_pathname("/other");
  EXPECT_EQ(opaque.href(), "mailto:a@b");
}

TEST(UrlSetters, EditsKeepEveryComponentInPlace) {
  Url url = *Url::parse("sc://h/p?q#f");
  url.set_search("");
  EXPECT_EQ(url.href(), "sc://h/p#f");
  url.set_hash("");
  EXPECT_EQ(url.href(), "sc://h/p");
  url.set_search("a b");
  url.set_hash("c d");
  EXPECT_EQ(url.href(), "sc://h/p?a%20b#c%20d");
  url.set_pathname("");
  EXPECT_EQ(url.href(), "sc://h?a%20b#c%20d");
  EXPECT_TRUE(url.set_host("other:9"));
  EXPECT_EQ(url.href(), "sc://other:9?a%20b#c%20d");
  EXPECT_TRUE(url.set_username("me"));
  EXPECT_TRUE(url.set_password("pw"));
  EXPECT_TRUE(url.set_protocol("tc"));
  EXPECT_EQ(url.href(), "tc://me:pw@other:9?a%20b#c%20d");
  EXPECT_EQ(url.username(), "me");
  EXPECT_EQ(url.password(), "pw");
  EXPECT_EQ(url.host(), "other:9");
  EXPECT_EQ(url.search(), "?a%20b");
  EXPECT_EQ(url.hash(), "#c%20d");
  EXPECT_EQ(*Url::parse(url.href()), url);

  // "/." before a path starting with "//" survives edits after the path.
  Url dotted = *Url::parse("sc:/.//p?q");
  dotted.set_hash("h");
  EXPECT_EQ(dotted.href(), "sc:/.//p?q#h");
  dotted.set_search("");
  EXPECT_EQ(dotted.href(), "sc:/.//p#h");
  EXPECT_EQ(dotted.pathname(), "//p");
  dotted.set_pathname("x");
  EXPECT_EQ(dotted.href(), "sc:/x#h");
}

}  // namespace
