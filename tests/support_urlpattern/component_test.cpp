#include "urlpattern/component.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pexo::urlpattern {
namespace {

std::expected<std::string, Error> identity(std::string_view text) {
  return std::string(text);
}

struct ShapeCase {
  std::string pattern;
  bool ignore_case;
  Matcher matcher;
};

class FastPathTable : public testing::TestWithParam<ShapeCase> {};

const std::vector<std::string> kInputs = {"",
                                          "*",
                                          "app.pexo-ravude.com",
                                          "APP.Pexo-Ravude.COM",
                                          "app.pexo-ravude.co",
                                          "https",
                                          "HTTPS",
                                          "/dashboard",
                                          "/Dashboard",
                                          "doc=42",
                                          "a\nb",
                                          "a\rb",
                                          "caf\xC3\xA9",
                                          "CAF\xC3\x89",
                                          "\xE2\x84\xAA",
                                          "k",
                                          "x\xE2\x80\xA8y",
                                          "\xC2\xA0",
                                          "/foo/bar",
                                          "443"};

// The engine-free matchers must agree with the regular expression of the
// same component on every input, case folding and line terminators included.
TEST_P(FastPathTable, AgreesWithTheRegularExpression) {
  const ShapeCase& c = GetParam();
  PatternOptions options = default_options();
  options.ignore_case = c.ignore_case;
  std::expected<Component, Error> component = compile_component(c.pattern, identity, options);
  ASSERT_TRUE(component) << component.error().message;
  EXPECT_EQ(component->matcher, c.matcher);
  for (const std::string& input : kInputs) {
    ASSERT_NE(component->engine(), nullptr);
    const bool engine = component->engine()->matches(input);
    EXPECT_EQ(component->matches(input), engine) << c.pattern << " on \"" << input << "\"";
    std::optional<ComponentResult> result = component->exec(input);
    EXPECT_EQ(result.has_value(), engine) << c.pattern << " on \"" << input << "\"";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FastPathTable,
    testing::Values(
        ShapeCase{"app.pexo-ravude.com", false, Matcher::FixedText},
        ShapeCase{"app.pexo-ravude.com", true, Matcher::FixedText},
        ShapeCase{"https", true, Matcher::FixedText}, ShapeCase{"", false, Matcher::FixedText},
        ShapeCase{"", true, Matcher::FixedText}, ShapeCase{"k", true, Matcher::FixedText},
        ShapeCase{"\\*", false, Matcher::FixedText}, ShapeCase{"*", false, Matcher::FullWildcard},
        ShapeCase{"*", true, Matcher::FullWildcard},
        ShapeCase{"(.*)", false, Matcher::FullWildcard},
        ShapeCase{":rest(.*)", false, Matcher::FullWildcard},
        // Not a lone fixed text or wildcard: the engine decides.
        ShapeCase{"caf\xC3\xA9", true, Matcher::Engine}, ShapeCase{"*?", false, Matcher::Engine},
        ShapeCase{"{a}?", false, Matcher::Engine}, ShapeCase{"a*", false, Matcher::Engine},
        ShapeCase{":name", false, Matcher::Engine}));

TEST(Component, ResultsNameTheGroupsOfTheirParts) {
  std::expected<Component, Error> wildcard =
      compile_component(":rest(.*)", identity, default_options());
  ASSERT_TRUE(wildcard);
  EXPECT_EQ(wildcard->exec("abc")->groups,
            (std::vector<std::pair<std::string, std::optional<std::string>>>{{"rest", "abc"}}));

  // Groups inside a part's own expression do not shift the names after it.
  std::expected<Component, Error> nested =
      compile_component("/(a(?<inner>b))/:after", identity, pathname_options());
  ASSERT_TRUE(nested) << nested.error().message;
  EXPECT_EQ(nested->exec("/ab/c")->groups,
            (std::vector<std::pair<std::string, std::optional<std::string>>>{{"0", "ab"},
                                                                             {"after", "c"}}));

  std::expected<Component, Error> optional =
      compile_component("/:a?", identity, pathname_options());
  ASSERT_TRUE(optional);
  EXPECT_EQ(optional->exec("")->groups,
            (std::vector<std::pair<std::string, std::optional<std::string>>>{{"a", std::nullopt}}));
  EXPECT_FALSE(optional->exec("/a/b"));
}

TEST(Component, RegexpGroupsAreReported) {
  EXPECT_TRUE(compile_component("/:id(\\d+)", identity, pathname_options())->has_regexp_groups);
  EXPECT_FALSE(compile_component("/:id/*", identity, pathname_options())->has_regexp_groups);
  // An explicit expression equal to a wildcard's is that wildcard.
  EXPECT_FALSE(compile_component("/([^\\/]+?)", identity, pathname_options())->has_regexp_groups);
  std::expected<Component, Error> invalid =
      compile_component("/(\\m)", identity, pathname_options());
  ASSERT_FALSE(invalid);
  EXPECT_NE(invalid.error().message.find("invalid regular expression"), std::string::npos);
}

}  // namespace
}  // namespace pexo::urlpattern
