#include "urlpattern/component.hpp"

#include <gtest/gtest.h>

#include <latch>
#include <ostream>
#include <string>
#include <thread>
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

void PrintTo(const ShapeCase& c, std::ostream* out) {
  *out << '"' << c.pattern << '"' << (c.ignore_case ? " ignoring case" : "");
}

class FastPathTable : public testing::TestWithParam<ShapeCase> {};

const std::vector<std::string> kInputs = {
    "", "*", "app.pexo-ravude.com", "APP.Pexo-Ravude.COM", "app.pexo-ravude.co", "https", "HTTPS",
    "/dashboard", "/Dashboard", "doc=42", "a\nb", "a\rb", "a\tb", "caf\xC3\xA9", "CAF\xC3\x89",
    "\xE2\x84\xAA", "k", "x\xE2\x80\xA8y", "x\xE2\x80\xA9y", "\xC2\xA0", "\xF0\x9F\x98\x80",
    // Not UTF-8: a stray byte, an overlong form, a
    // surrogate, a cut sequence.
    "a\xFF", "\xC0\xAF", "\xED\xA0\x80", "\xE2\x80", "/foo/bar", "443"};

// What the component's expression, compiled on its own, makes of the input:
// the behaviour every matcher must keep.
std::optional<ComponentResult> by_the_expression(const regex::Regex& expression,
                                                 const Component& component,
                                                 const std::string& input) {
  std::optional<std::vector<regex::Capture>> captures = expression.exec(input);
  if (!captures) return std::nullopt;
  ComponentResult result{input, {}};
  for (std::size_t i = 0; i < component.group_names.size(); ++i) {
    const regex::Capture& capture = captures->at(component.group_captures.at(i) - 1);
    result.groups.emplace_back(component.group_names[i],
                               capture ? std::optional<std::string>(*capture) : std::nullopt);
  }
  return result;
}

// The engine-free matchers agree with the component's regular expression on
// every input, case folding, line terminators and invalid UTF-8 included, and
// the ones whose fast path is exact never compile it.
TEST_P(FastPathTable, AgreesWithTheRegularExpression) {
  const ShapeCase& c = GetParam();
  PatternOptions options = default_options();
  options.ignore_case = c.ignore_case;
  std::expected<Component, Error> component = compile_component(c.pattern, identity, options);
  ASSERT_TRUE(component) << component.error().message;
  EXPECT_EQ(component->matcher, c.matcher);

  std::vector<bool> matched;
  std::vector<std::optional<ComponentResult>> results;
  for (const std::string& input : kInputs) {
    matched.push_back(component->matches(input));
    results.push_back(component->exec(input));
  }
  const bool exact =
      c.matcher == Matcher::FullWildcard || (c.matcher == Matcher::FixedText && !c.ignore_case);
  if (exact) {
    EXPECT_FALSE(component->regular_expression.is_compiled()) << c.pattern;
  }

  std::expected<regex::Regex, regex::Error> expression =
      regex::Regex::compile(component->regular_expression.source(), {.ignore_case = c.ignore_case});
  ASSERT_TRUE(expression) << expression.error().message;
  for (std::size_t i = 0; i < kInputs.size(); ++i) {
    const std::optional<ComponentResult> expected =
        by_the_expression(*expression, *component, kInputs[i]);
    EXPECT_EQ(matched[i], expected.has_value()) << c.pattern << " on \"" << kInputs[i] << "\"";
    EXPECT_EQ(results[i], expected) << c.pattern << " on \"" << kInputs[i] << "\"";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FastPathTable,
    testing::Values(
        ShapeCase{"app.pexo-ravude.com", false, Matcher::FixedText},
        ShapeCase{"app.pexo-ravude.com", true, Matcher::FixedText},
        ShapeCase{"https", true, Matcher::FixedText}, ShapeCase{"", false, Matcher::FixedText},
        ShapeCase{"", true, Matcher::FixedText}, ShapeCase{"k", true, Matcher::FixedText},
        ShapeCase{"\\*", false, Matcher::FixedText},
        ShapeCase{"caf\xC3\xA9", false, Matcher::FixedText},
        ShapeCase{"*", false, Matcher::FullWildcard}, ShapeCase{"*", true, Matcher::FullWildcard},
        ShapeCase{"(.*)", false, Matcher::FullWildcard},
        ShapeCase{":rest(.*)", false, Matcher::FullWildcard},
        // Not a lone fixed text or wildcard: the engine decides.
        ShapeCase{"caf\xC3\xA9", true, Matcher::Engine}, ShapeCase{"*?", false, Matcher::Engine},
        ShapeCase{"{a}?", false, Matcher::Engine}, ShapeCase{"a*", false, Matcher::Engine},
        ShapeCase{":name", false, Matcher::Engine}, ShapeCase{"(\\d+)", false, Matcher::Engine}));

struct CompileTimeCase {
  std::string pattern;
  bool compiled_with_the_component;
};

// Only a group with its own expression can make the expression invalid, so
// only such a component compiles it before its first match.
TEST(Component, CompilesOnlyWhatCouldFailBeforeItsFirstMatch) {
  const std::vector<CompileTimeCase> cases = {
      {"/docs", false},     {"*", false},
      {"/:id", false},      {"/*?", false},
      {"{/a}?/:b*", false}, {"/:id(\\d+)", true},
      {"/(a|b)", true},     {"/:id([^\\/]+?)", false},  // the segment wildcard's own expression
  };
  for (const CompileTimeCase& c : cases) {
    std::expected<Component, Error> component =
        compile_component(c.pattern, identity, pathname_options());
    ASSERT_TRUE(component) << c.pattern << ": " << component.error().message;
    EXPECT_EQ(component->regular_expression.is_compiled(), c.compiled_with_the_component)
        << c.pattern;
    if (component->matcher != Matcher::Engine) continue;
    (void)component->matches("/docs/a");
    EXPECT_TRUE(component->regular_expression.is_compiled()) << c.pattern;
  }
}

std::string repeated(std::string_view piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// An expression too large for the engine is still an error of the pattern,
// however simple its parts; the densest deferred one still compiles.
TEST(Component, ExpressionsTooLargeForTheEngineFailAtConstruction) {
  for (const bool ignore_case : {false, true}) {
    PatternOptions options = pathname_options();
    options.ignore_case = ignore_case;
    for (const std::string& pattern :
         {std::string(40000, 'a'), repeated("*?", 800), repeated("/*", 1200)}) {
      std::expected<Component, Error> component = compile_component(pattern, identity, options);
      ASSERT_FALSE(component) << pattern.size() << " bytes, ignoring case: " << ignore_case;
      EXPECT_NE(component.error().message.find("invalid pattern"), std::string::npos);
    }
    // "(.*)?" is five bytes of the expression.
    const std::string densest = repeated("*?", (kDeferredSourceLimit - 2) / 5);
    std::expected<Component, Error> component = compile_component(densest, identity, options);
    ASSERT_TRUE(component) << component.error().message;
    ASSERT_LE(component->regular_expression.source().size(), kDeferredSourceLimit);
    EXPECT_FALSE(component->regular_expression.is_compiled());
    EXPECT_NE(component->engine(), nullptr);
    EXPECT_TRUE(component->matches(repeated("a", 100)));
  }
}

// Threads meeting a fresh component's deferred expression at the same time
// all get the same, right answers, and it is compiled once and kept.
TEST(Component, FirstUseFromSeveralThreadsAtOnce) {
  PatternOptions options = default_options();
  options.ignore_case = true;
  constexpr std::size_t kThreads = 8;
  for (int round = 0; round < 20; ++round) {
    // "k" folds with the Kelvin sign, which only the engine knows.
    std::expected<Component, Error> fixed = compile_component("k", identity, options);
    std::expected<Component, Error> segments =
        compile_component("/:a/:b", identity, pathname_options());
    ASSERT_TRUE(fixed && segments);
    ASSERT_FALSE(fixed->regular_expression.is_compiled() ||
                 segments->regular_expression.is_compiled());
    std::latch start(kThreads);
    std::vector<int> wrong(kThreads, 0);
    std::vector<const regex::Regex*> seen(kThreads, nullptr);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        start.arrive_and_wait();
        if (!fixed->matches("\xE2\x84\xAA") || fixed->matches("\xC3\xA9")) ++wrong[t];
        std::optional<ComponentResult> result = segments->exec("/x/y");
        if (!result || result->groups.size() != 2 || result->groups[1].second != "y") ++wrong[t];
        if (segments->matches("/x")) ++wrong[t];
        seen[t] = segments->engine();
      });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong, std::vector<int>(kThreads, 0));
    EXPECT_EQ(seen, std::vector<const regex::Regex*>(kThreads, segments->engine()));
    EXPECT_NE(segments->engine(), nullptr);
  }
}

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
