#include "urlpattern/pattern_parser.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "urlpattern/pattern_string_generator.hpp"
#include "urlpattern/regexp_generator.hpp"

namespace pexo::urlpattern {
namespace {

std::expected<std::string, Error> identity(std::string_view text) {
  return std::string(text);
}

std::expected<std::string, Error> reject_x(std::string_view text) {
  if (text.find('x') != std::string_view::npos) return std::unexpected(Error{"no x here"});
  return std::string(text);
}

enum class Kind { Default, Hostname, Pathname };

PatternOptions options_for(Kind kind) {
  switch (kind) {
    case Kind::Hostname:
      return hostname_options();
    case Kind::Pathname:
      return pathname_options();
    case Kind::Default:
      break;
  }
  return default_options();
}

struct ParseCase {
  Kind kind;
  std::string input;
  std::string regexp;  // generated expression, or "error"
  std::vector<std::string> names;
  std::string pattern;  // generated pattern string
};

class ParseTable : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseTable, ParsesAndGenerates) {
  const ParseCase& c = GetParam();
  const PatternOptions options = options_for(c.kind);
  std::expected<PartList, Error> parts = parse_pattern_string(c.input, options, identity);
  if (c.regexp == "error") {
    EXPECT_FALSE(parts) << c.input;
    return;
  }
  ASSERT_TRUE(parts) << parts.error().message;
  const RegularExpression generated = generate_regular_expression(*parts, options);
  EXPECT_EQ(generated.source, c.regexp);
  EXPECT_EQ(generated.names, c.names);
  EXPECT_EQ(generate_pattern_string(*parts, options), c.pattern);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParseTable,
    testing::Values(
        ParseCase{Kind::Pathname, "/foo/:bar", "^\\/foo(?:\\/([^\\/]+?))$", {"bar"}, "/foo/:bar"},
        ParseCase{Kind::Pathname, "/:id(\\d+)?", "^(?:\\/(\\d+))?$", {"id"}, "/:id(\\d+)?"},
        ParseCase{Kind::Pathname, "/*", "^(?:\\/(.*))$", {"0"}, "/*"},
        ParseCase{Kind::Pathname,
                  "/foo/(.*)+",
                  "^\\/foo(?:\\/((?:.*)(?:\\/(?:.*))*))$",
                  {"0"},
                  "/foo/*+"},
        ParseCase{Kind::Pathname,
                  "/foo/(.*)*",
                  "^\\/foo(?:\\/((?:.*)(?:\\/(?:.*))*))?$",
                  {"0"},
                  "/foo/**"},
        ParseCase{Kind::Pathname,
                  "/foo/:bar+",
                  "^\\/foo(?:\\/((?:[^\\/]+?)(?:\\/(?:[^\\/]+?))*))$",
                  {"bar"},
                  "/foo/:bar+"},
        ParseCase{Kind::Pathname,
                  "/foo/([^\\/]+?)",
                  "^\\/foo(?:\\/([^\\/]+?))$",
                  {"0"},
                  "/foo/([^\\/]+?)"},
        ParseCase{Kind::Pathname, "(foo)(.*)", "^(foo)(.*)$", {"0", "1"}, "(foo)(.*)"},
        ParseCase{Kind::Pathname, ":foo{}(.*)", "^([^\\/]+?)(.*)$", {"foo", "0"}, "{:foo}(.*)"},
        ParseCase{Kind::Pathname, "{:foo}bar", "^([^\\/]+?)bar$", {"foo"}, "{:foo}bar"},
        ParseCase{Kind::Pathname,
                  "{:foo}{bar(.*)}",
                  "^([^\\/]+?)(?:bar(.*))$",
                  {"foo", "0"},
                  ":foo{bar*}"},
        ParseCase{Kind::Pathname,
                  "/foo/{:bar}?/baz",
                  "^\\/foo\\/([^\\/]+?)?\\/baz$",
                  {"bar"},
                  "/foo/{:bar}?/baz"},
        ParseCase{Kind::Pathname, "/{a}b{c}?", "^\\/ab(?:c)?$", {}, "/ab{c}?"},
        ParseCase{Kind::Pathname, "/:foo\\bar", "^(?:\\/([^\\/]+?))bar$", {"foo"}, "{/:foo}bar"},
        ParseCase{Kind::Default, "q=*&v=?", "error", {}, ""},
        ParseCase{Kind::Default, "q=\\*&(\\d+)", "^q=\\*&(\\d+)$", {"0"}, "q=\\*&(\\d+)"},
        ParseCase{Kind::Default, "", "^$", {}, ""},
        ParseCase{Kind::Default, "*", "^(.*)$", {"0"}, "*"},
        ParseCase{Kind::Default, "http{s}?", "^http(?:s)?$", {}, "http{s}?"},
        ParseCase{Kind::Default, "(.*)", "^(.*)$", {"0"}, "*"},
        ParseCase{Kind::Default, ":a([^]+?)", "^([^]+?)$", {"a"}, ":a"},
        ParseCase{Kind::Hostname,
                  "{:sub.}?example.com",
                  "^(?:([^\\.]+?)\\.)?example\\.com$",
                  {"sub"},
                  "{:sub.}?example.com"},
        ParseCase{
            Kind::Hostname, "*.example.com", "^(.*)\\.example\\.com$", {"0"}, "*.example.com"},
        // Faults the parser reports.
        ParseCase{Kind::Pathname, ":a/:a", "error", {}, ""},
        ParseCase{Kind::Pathname, "{a", "error", {}, ""},
        ParseCase{Kind::Pathname, "{a{b}}", "error", {}, ""},
        ParseCase{Kind::Pathname, "?", "error", {}, ""},
        ParseCase{Kind::Pathname, "/(\\d", "error", {}, ""}));

TEST(PatternParser, EncodingCallbackFailuresPropagate) {
  for (std::string_view input : {"x", "/:a{x}", "{x}?", "/a{:b(c)x}"}) {
    std::expected<PartList, Error> parts =
        parse_pattern_string(input, pathname_options(), reject_x);
    ASSERT_FALSE(parts) << input;
    EXPECT_NE(parts.error().message.find("no x here"), std::string::npos);
  }
  EXPECT_TRUE(parse_pattern_string("/:a{y}", pathname_options(), reject_x));
}

TEST(PatternParser, EscapesRoundTrip) {
  EXPECT_EQ(escape_regexp_string("a.b+c*?^${}()[]|/\\"),
            "a\\.b\\+c\\*\\?\\^\\$\\{\\}\\(\\)\\[\\]\\|\\/\\\\");
  EXPECT_EQ(escape_pattern_string("a+*?:{}()\\b/."), "a\\+\\*\\?\\:\\{\\}\\(\\)\\\\b/.");
}

}  // namespace
}  // namespace pexo::urlpattern
