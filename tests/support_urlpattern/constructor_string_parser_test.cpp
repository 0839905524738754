#include "urlpattern/constructor_string_parser.hpp"

#include <gtest/gtest.h>

#include <string>

namespace pexo::urlpattern {
namespace {

// Stands in for compiling the protocol: the literal special schemes only.
std::expected<bool, Error> literal_special(std::string_view protocol) {
  for (std::string_view scheme : {"ftp", "file", "http", "https", "ws", "wss"}) {
    if (protocol == scheme) return true;
  }
  if (protocol == "bad") return std::unexpected(Error{"bad protocol"});
  return false;
}

// "protocol=https hostname=example.com ..." for the components present.
std::string describe(const Init& init) {
  std::string out;
  auto add = [&out](std::string_view name, const std::optional<std::string>& value) {
    if (!value) return;
    if (!out.empty()) out += ' ';
    out += std::string(name) + "=" + *value;
  };
  add("protocol", init.protocol);
  add("username", init.username);
  add("password", init.password);
  add("hostname", init.hostname);
  add("port", init.port);
  add("pathname", init.pathname);
  add("search", init.search);
  add("hash", init.hash);
  return out;
}

struct SplitCase {
  std::string input;
  std::string components;
};

class SplitTable : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitTable, SplitsIntoComponents) {
  std::expected<Init, Error> init =
      parse_constructor_string(GetParam().input, ProtocolIsSpecial(literal_special));
  ASSERT_TRUE(init) << init.error().message;
  EXPECT_EQ(describe(*init), GetParam().components);
  EXPECT_FALSE(init->base_url);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitTable,
    testing::Values(
        // An origin alone leaves the path, query and fragment to become wildcards.
        SplitCase{"https://app.pexo-ravude.com",
                  "protocol=https hostname=app.pexo-ravude.com port="},
        SplitCase{"http://127.0.0.1:3000", "protocol=http hostname=127.0.0.1 port=3000"},
        SplitCase{"https://example.com/:category/*",
                  "protocol=https hostname=example.com port= pathname=/:category/*"},
        SplitCase{"https://user\\:pass@host:8/p?q#h",
                  "protocol=https username=user password=pass hostname=host port=8 pathname=/p "
                  "search=q hash=h"},
        SplitCase{"https://example.com?q",
                  "protocol=https hostname=example.com port= pathname=/ "
                  "search=q"},
        SplitCase{"https://example.com#h",
                  "protocol=https hostname=example.com port= pathname=/ search= hash=h"},
        SplitCase{"foo://host?q", "protocol=foo hostname=host port= pathname= search=q"},
        SplitCase{"data\\:text/plain,x", "protocol=data hostname= port= pathname=text/plain,x"},
        // ":text" is a named group, so this has no protocol.
        SplitCase{"data:text/plain", "pathname=data:text/plain"},
        SplitCase{"https://user:pass@host",
                  "protocol=https username=user:pass hostname=host port="},
        SplitCase{"https://[::1]:8080/", "protocol=https hostname=[::1] port=8080 pathname=/"},
        SplitCase{"https://a.c:hmm.example.com:8080",
                  "protocol=https hostname=a.c:hmm.example.com port=8080"},
        SplitCase{"http{s}?://{:sub.}?shop.example/products/:id([0-9]+)#reviews",
                  "protocol=http{s}? hostname={:sub.}?shop.example port= "
                  "pathname=/products/:id([0-9]+) search= hash=reviews"},
        SplitCase{"https://example.com/(bar)?foo",
                  "protocol=https hostname=example.com port= pathname=/(bar)?foo"},
        SplitCase{"https://example.com/(bar)\\?foo",
                  "protocol=https hostname=example.com port= "
                  "pathname=/(bar) search=foo"},
        // Relative patterns start with a path, a search or a hash.
        SplitCase{"/foo?bar#baz", "pathname=/foo search=bar hash=baz"},
        SplitCase{"../admin/*", "pathname=../admin/*"}, SplitCase{"?q=1", "search=q=1"},
        SplitCase{"#frag", "hash=frag"}, SplitCase{"", "pathname="}));

TEST(ConstructorStringParser, ProtocolCompileErrorsPropagate) {
  std::expected<Init, Error> init =
      parse_constructor_string("bad://x", ProtocolIsSpecial(literal_special));
  ASSERT_FALSE(init);
  EXPECT_EQ(init.error().message, "bad protocol");
}

}  // namespace
}  // namespace pexo::urlpattern
