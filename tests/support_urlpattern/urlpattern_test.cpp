#include "urlpattern/urlpattern.hpp"

#include <gtest/gtest.h>

#include <latch>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

namespace pexo::urlpattern {
namespace {

static_assert(std::is_nothrow_copy_constructible_v<UrlPattern>);
static_assert(sizeof(UrlPattern) == sizeof(std::shared_ptr<int>));

UrlPattern compiled(std::string_view text) {
  std::expected<UrlPattern, Error> pattern = UrlPattern::parse(text);
  EXPECT_TRUE(pattern) << pattern.error().message;
  return *pattern;
}

TEST(UrlPattern, OriginsCompileToFixedHostsAndWildcards) {
  const UrlPattern production = compiled("https://app.pexo-ravude.com");
  EXPECT_EQ(production.protocol(), "https");
  EXPECT_EQ(production.username(), "*");
  EXPECT_EQ(production.password(), "*");
  EXPECT_EQ(production.hostname(), "app.pexo-ravude.com");
  EXPECT_EQ(production.port(), "");
  EXPECT_EQ(production.pathname(), "*");
  EXPECT_EQ(production.search(), "*");
  EXPECT_EQ(production.hash(), "*");
  EXPECT_FALSE(production.has_regexp_groups());

  const UrlPattern development = compiled("http://127.0.0.1:3000");
  EXPECT_EQ(development.port(), "3000");
  EXPECT_EQ(development.pathname(), "*");
}

struct OriginCase {
  std::string pattern;
  std::string url;
  bool matches;
};

class OriginTable : public testing::TestWithParam<OriginCase> {};

// The parsed-URL overload and the text overload agree, on the fast path and off it.
TEST_P(OriginTable, MatchesPagesOfItsOriginOnly) {
  const OriginCase& c = GetParam();
  const UrlPattern pattern = compiled(c.pattern);
  std::expected<url::Url, url::ParseError> url = url::Url::parse(c.url);
  ASSERT_TRUE(url) << c.url;
  EXPECT_EQ(pattern.test(*url), c.matches) << c.url;
  EXPECT_EQ(pattern.test(Input(c.url)), c.matches) << c.url;
  EXPECT_EQ(pattern.exec(*url).has_value(), c.matches) << c.url;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OriginTable,
    testing::Values(
        OriginCase{"https://app.pexo-ravude.com",
                   "https://app.pexo-ravude.com/dashboard?doc=42#top", true},
        OriginCase{"https://app.pexo-ravude.com", "https://app.pexo-ravude.com", true},
        OriginCase{"https://app.pexo-ravude.com", "https://APP.Pexo-Ravude.com/x", true},
        OriginCase{"https://app.pexo-ravude.com", "https://app.pexo-ravude.com:443/", true},
        OriginCase{"https://app.pexo-ravude.com", "https://u:p@app.pexo-ravude.com/", true},
        OriginCase{"https://app.pexo-ravude.com", "https://app.pexo-ravude.com:8443/", false},
        OriginCase{"https://app.pexo-ravude.com", "http://app.pexo-ravude.com/", false},
        OriginCase{"https://app.pexo-ravude.com", "https://app.pexo-ravude.com.evil.example/",
                   false},
        OriginCase{"https://app.pexo-ravude.com",
                   "https://evil.example/?https://app.pexo-ravude.com", false},
        OriginCase{"https://app.pexo-ravude.com", "https://xapp.pexo-ravude.com/", false},
        OriginCase{"http://127.0.0.1:3000", "http://127.0.0.1:3000/dashboard", true},
        OriginCase{"http://127.0.0.1:3000", "http://127.0.0.1:3001/dashboard", false},
        OriginCase{"http://127.0.0.1:3000", "http://localhost:3000/", false},
        OriginCase{"http://127.0.0.1:3000", "https://127.0.0.1:3000/", false},
        // Components that need the engine.
        OriginCase{"https://*.example.com/docs/:id(\\d+)", "https://a.example.com/docs/42", true},
        OriginCase{"https://*.example.com/docs/:id(\\d+)", "https://a.example.com/docs/x", false},
        OriginCase{"https://*.example.com/docs/:id(\\d+)", "https://example.com/docs/42", false}));

TEST(UrlPattern, ExecReportsGroups) {
  const UrlPattern pattern = compiled("https://:sub.example.com/docs/:id(\\d+)/*");
  std::expected<url::Url, url::ParseError> url =
      url::Url::parse("https://app.example.com/docs/42/a/b?x");
  ASSERT_TRUE(url);
  std::optional<Result> result = pattern.exec(*url);
  ASSERT_TRUE(result);
  EXPECT_EQ(std::get<std::string>(result->inputs.at(0)), "https://app.example.com/docs/42/a/b?x");
  using Groups = std::vector<std::pair<std::string, std::optional<std::string>>>;
  EXPECT_EQ(result->hostname.groups, (Groups{{"sub", "app"}}));
  EXPECT_EQ(result->pathname.groups, (Groups{{"id", "42"}, {"0", "a/b"}}));
  EXPECT_EQ(result->search.input, "x");
  EXPECT_EQ(result->search.groups, (Groups{{"0", "x"}}));
  EXPECT_TRUE(pattern.has_regexp_groups());
}

TEST(UrlPattern, ErrorsSayWhatIsWrong) {
  struct ErrorCase {
    Input input;
    std::optional<std::string_view> base_url;
    std::string_view says;
  };
  const std::vector<ErrorCase> cases = {
      {Input("/relative"), std::nullopt, "no protocol"},
      {Input("https://example.com/(\\m)"), std::nullopt, "pathname component"},
      {Input("https://exa mple.com"), std::nullopt, "hostname component"},
      {Input(Init{.pathname = "/a"}), "https://example.com", "base URL"},
      {Input(Init{.port = "99999"}), std::nullopt, "port component"},
      {Input(Init{.pathname = "/:a/:a"}), std::nullopt, "duplicate group name"},
      {Input(Init{.pathname = "/a", .base_url = "not a url"}), std::nullopt, "invalid base URL"},
  };
  for (const ErrorCase& c : cases) {
    std::expected<UrlPattern, Error> pattern = UrlPattern::create(c.input, c.base_url);
    ASSERT_FALSE(pattern) << c.says;
    EXPECT_NE(pattern.error().message.find(c.says), std::string::npos) << pattern.error().message;
  }
  const UrlPattern pattern = compiled("https://example.com");
  EXPECT_FALSE(pattern.test(Input(Init{}), "https://example.com"));
}

TEST(UrlPattern, CopiesShareOnePatternAcrossThreads) {
  const UrlPattern original = compiled("https://example.com/docs/:id(\\d+)");
  std::expected<url::Url, url::ParseError> good = url::Url::parse("https://example.com/docs/7");
  std::expected<url::Url, url::ParseError> bad = url::Url::parse("https://example.com/docs/x");
  ASSERT_TRUE(good && bad);
  std::vector<int> wrong(4, 0);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < wrong.size(); ++t) {
    threads.emplace_back([copy = original, &good, &bad, &wrong, t] {
      for (int i = 0; i < 1000; ++i) {
        if (!copy.test(*good) || copy.test(*bad)) ++wrong[t];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

// A fresh pattern's first matches, from several threads at once, compile its
// deferred expressions without a race and answer like the text overload.
TEST(UrlPattern, FreshPatternMatchedFromSeveralThreadsAtOnce) {
  std::expected<url::Url, url::ParseError> good =
      url::Url::parse("https://app.example.com/docs/42/a?x#top");
  std::expected<url::Url, url::ParseError> other_host =
      url::Url::parse("https://example.com/docs/42/a");
  std::expected<url::Url, url::ParseError> short_path =
      url::Url::parse("https://app.example.com/docs");
  ASSERT_TRUE(good && other_host && short_path);
  using Groups = std::vector<std::pair<std::string, std::optional<std::string>>>;
  constexpr std::size_t kThreads = 8;
  for (int round = 0; round < 20; ++round) {
    const UrlPattern pattern = compiled("https://:sub.example.com/docs/:id/*");
    std::latch start(kThreads);
    std::vector<int> wrong(kThreads, 0);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        start.arrive_and_wait();
        // Half the threads go through exec first, half through the hot path.
        std::optional<Result> result = t % 2 == 0 ? pattern.exec(*good) : std::nullopt;
        if (!pattern.test(*good) || pattern.test(*other_host) || pattern.test(*short_path)) {
          ++wrong[t];
        }
        if (!result) result = pattern.exec(*good);
        if (!result || result->hostname.groups != Groups{{"sub", "app"}} ||
            result->pathname.groups != (Groups{{"id", "42"}, {"0", "a"}})) {
          ++wrong[t];
        }
      });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong, std::vector<int>(kThreads, 0));
  }
}

}  // namespace
}  // namespace pexo::urlpattern
