/*
 * Tests an ECMAScript-style regular-expression engine on UTF-8 text. A pattern is compiled into an
 * expected value. exec then returns the capture groups or none, matches returns a bool, and match
 * fills a caller's vector. Two parameterized tables cover matching with captures and rejected
 * syntax. The remaining tests cover the backtracking limit, nesting depth, one pattern shared
 * across threads, and the clearing of surplus capture slots. A match must cover the whole input,
 * as "a|b" against "ab" shows.
 */
#include "regex/regex.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace pexo::regex {
namespace {

// groups lists groups 1 to n without the whole match. A group that took no part is nullopt, which
// differs from an empty capture.
struct MatchCase {
  std::string pattern;
  bool ignore_case;
  std::string input;
  bool matches;
  std::vector<Capture> groups;  // checked when it matches
};

class MatchTable : public testing::TestWithParam<MatchCase> {};

// Every case runs through both exec and matches, so the two entry points must agree.
TEST_P(MatchTable, MatchesLikeEcmaScript) {
  const MatchCase& c = GetParam();
  std::expected<Regex, Error> regex = Regex::compile(c.pattern, {.ignore_case = c.ignore_case});
  ASSERT_TRUE(regex) << regex.error().message;
  std::optional<std::vector<Capture>> groups = regex->exec(c.input);
  ASSERT_EQ(groups.has_value(), c.matches);
  EXPECT_EQ(regex->matches(c.input), c.matches);
  if (c.matches) {
    EXPECT_EQ(*groups, c.groups);
  }
}

// "(a*)*b" on "b" leaves the group unset because an optional iteration that matches empty is
// dropped, while "(a*)+b" must iterate once and captures "". A back-reference to an unset group
// matches empty, as "(a)|\1b" on "b" shows.
INSTANTIATE_TEST_SUITE_P(
    Cases, MatchTable,
    testing::Values(
        // The shapes URL patterns generate.
        MatchCase{"^\\/foo\\/([^\\/]+?)$", false, "/foo/bar", true, {"bar"}},
        MatchCase{"^\\/foo\\/([^\\/]+?)$", false, "/foo/bar/baz", false, {}},
        MatchCase{"^(?:\\/((?:.*)(?:\\/(?:.*))*))?$", false, "/a/b", true, {"a/b"}},
        MatchCase{"^([^]+?)$", false, "a\nb", true, {"a\nb"}},
        MatchCase{"^([^\\.]+?)\\.example$", false, "www.example", true, {"www"}},
        // The whole input must match, and "$" is the end of input only.
        MatchCase{"a|b", false, "ab", false, {}}, MatchCase{"^a$", false, "a\n", false, {}},
        // "." stops at line terminators only.
        MatchCase{"^(.*)$", false, "a\nb", false, {}},
        MatchCase{"^(.*)$",
                  false,
                  "a\xE2\x80\xA8"
                  "b",
                  false,
                  {}},
        MatchCase{"^(.*)$",
                  false,
                  "a\x0B\x0C\xC2\x85"
                  "b",
                  true,
                  {"a\x0B\x0C\xC2\x85"
                   "b"}},
        // Character class escapes: \d and \w are ASCII, \s is Unicode white space.
        MatchCase{"\\d", false, "\xD9\xA3", false, {}}, MatchCase{"\\w+", false, "a_9", true, {}},
        MatchCase{"\\s", false, "\xC2\xA0", true, {}},
        MatchCase{"\\S", false, "\xEF\xBB\xBF", false, {}},
        MatchCase{"[\\S]", false, "x", true, {}},
        MatchCase{"[^\\s]", false, "\xE3\x80\x80", false, {}},
        // Set operations and nested classes.
        MatchCase{"[[a-z]--a]", false, "a", false, {}},
        MatchCase{"[[a-z]--a]", false, "z", true, {}},
        MatchCase{"[\\d&&[0-1]]", false, "0", true, {}},
        MatchCase{"[\\d&&[0-1]]", false, "3", false, {}},
        MatchCase{"[^[a-z]--[b-y]]", false, "a", false, {}},
        MatchCase{"[^[a-z]--[b-y]]", false, "b", true, {}},
        MatchCase{"[[a-c][x-z]]+", false, "abxz", true, {}},
        MatchCase{"[\\q{a|b}c]+", false, "abc", true, {}}, MatchCase{"[]", false, "a", false, {}},
        // Escapes.
        MatchCase{"\\u{1F600}", false, "\xF0\x9F\x98\x80", true, {}},
        MatchCase{"\\uD83D\\uDE00", false, "\xF0\x9F\x98\x80", true, {}},
        MatchCase{"\\x41\\u0042\\cJ\\0", false, std::string("AB\n\0", 4), true, {}},
        MatchCase{"\\/\\.\\*\\(", false, "/.*(", true, {}},
        MatchCase{"\\p{Lu}\\P{Lu}",
                  false,
                  "\xC3\x89"
                  "e",
                  true,
                  {}},
        MatchCase{"\\p{Script=Greek}", false, "\xCE\xB1", true, {}},
        // Groups, back-references, optional groups.
        MatchCase{"(?<year>\\d{4})-\\k<year>", false, "2020-2020", true, {"2020"}},
        MatchCase{"(?<year>\\d{4})-\\k<year>", false, "2020-2021", false, {}},
        MatchCase{"(a)|\\1b", false, "b", true, {std::nullopt}},
        MatchCase{"(a)?b", false, "b", true, {std::nullopt}},
        MatchCase{"(?:(x)|(y))(z)", false, "yz", true, {std::nullopt, "y", "z"}},
        MatchCase{"a(?=b)b(?!c)", false, "ab", true, {}},
        MatchCase{"a(?<=a)b", false, "ab", true, {}},
        // Quantifiers.
        MatchCase{"a{2,3}", false, "aaaa", false, {}}, MatchCase{"a{2,3}", false, "aaa", true, {}},
        MatchCase{"a{2,}?", false, "aaaaa", true, {}},
        MatchCase{"(a+?)(a*)", false, "aaa", true, {"a", "aa"}},
        // An iteration of "?", "*" or "{0,n}" may not match the empty string;
        // one within the minimum may.
        MatchCase{"^(.*)(.*)?$", false, "foobar", true, {"foobar", std::nullopt}},
        MatchCase{"(a*)*b", false, "b", true, {std::nullopt}},
        MatchCase{"(a*){0,3}b", false, "aab", true, {"aa"}},
        MatchCase{"(a*)+b", false, "b", true, {""}},
        MatchCase{"(.*)?(b)\\2", false, "bb", true, {std::nullopt, "b"}},
        MatchCase{"(?<x>a?)??\\k<x>b", false, "b", true, {std::nullopt}},
        // Case folding follows Unicode.
        MatchCase{"abc", true, "ABC", true, {}}, MatchCase{"k", true, "\xE2\x84\xAA", true, {}},
        MatchCase{"[a-z]+", true, "XYZ", true, {}}, MatchCase{"abc", false, "ABC", false, {}},
        // Invalid UTF-8 never matches.
        MatchCase{"(.*)", false, "\xFF", false, {}}));

class ErrorTable : public testing::TestWithParam<std::string> {};

// Only the common phrase in the message is checked, not the rest of it.
TEST_P(ErrorTable, IsRejected) {
  std::expected<Regex, Error> regex = Regex::compile(GetParam());
  ASSERT_FALSE(regex) << "compiled: " << GetParam();
  EXPECT_NE(regex.error().message.find("invalid regular expression"), std::string::npos);
}

// Besides plain syntax faults, the list covers mixing "&&" with "--" in one class, duplicate group
// names, forward named references, and a pattern byte that is not valid UTF-8.
INSTANTIATE_TEST_SUITE_P(Cases, ErrorTable,
                         testing::Values("(", ")", "a)", "*a", "a**", "a*?+", "{", "}", "]", "a{1",
                                         "a{2,1}", "\\m", "\\c1", "\\x1", "\\u12", "\\u{110000}",
                                         "\\01", "\\2(a)", "\\k<x>(?<y>a)", "(?<n>a)(?<n>b)",
                                         "(?x)", "(?=a)*", "\\", "[a-]", "[(]", "[a", "[z-a]",
                                         "[a&&&b]", "[a-z&&b]", "[ab&&c]", "[a--b&&c]", "[!!]",
                                         "[\\q{ab}]", "\\p{Nope=x}", "\xFF"));

// Running into the match limit shows up from matches as a plain false, the same as no match.
TEST(Regex, HostilePatternsFailInsteadOfHanging) {
  // Exponential backtracking stops at the match limit: no match.
  std::expected<Regex, Error> regex = Regex::compile("(a+)+b");
  ASSERT_TRUE(regex);
  EXPECT_FALSE(regex->matches(std::string(64, 'a')));

  // Deep nesting is refused before it can exhaust the stack.
  EXPECT_FALSE(Regex::compile(std::string(5000, '(') + std::string(5000, ')')));
  EXPECT_FALSE(Regex::compile(std::string(5000, '[') + std::string(5000, ']')));
}

// First, an eight-group pattern runs between two runs of a two-group one, and the smaller
// pattern's captures must still be right. Then four threads share one compiled Regex, and each
// counts the runs whose first group is not its own word.
TEST(Regex, MatchDataIsSharedSafely) {
  // Patterns with few and many groups interleaved on one thread.
  std::expected<Regex, Error> small = Regex::compile("(a)(b)");
  std::expected<Regex, Error> large = Regex::compile("(a)(b)(c)(d)(e)(f)(g)(h)");
  ASSERT_TRUE(small && large);
  // The vector is sized to the two groups of small.
  std::vector<Capture> groups(2);
  ASSERT_TRUE(small->match("ab", groups));
  EXPECT_EQ(large->exec("abcdefgh")->back(), "h");
  ASSERT_TRUE(small->match("ab", groups));
  EXPECT_EQ(groups, (std::vector<Capture>{"a", "b"}));

  // One compiled pattern matched from several threads at once.
  std::expected<Regex, Error> shared = Regex::compile("([a-z]+)-(\\d+)");
  ASSERT_TRUE(shared);
  // Each thread writes only its own slot, and every thread is joined before the slots are read.
  std::vector<int> failures(4, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&shared, &failures, t] {
      // Thread t uses t + 1 copies of the letter 'a' + t, so thread 2 matches "ccc-222" and
      // expects "ccc".
      const std::string word(static_cast<std::size_t>(t + 1), static_cast<char>('a' + t));
      const std::string input = word + "-" + std::to_string(t * 111);
      for (int i = 0; i < 2000; ++i) {
        std::optional<std::vector<Capture>> result = shared->exec(input);
        if (!result || (*result)[0] != word) ++failures[static_cast<std::size_t>(t)];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures, std::vector<int>(4, 0));
}

// match keeps the caller's vector size and sets every slot past capture_count to nullopt instead
// of leaving old values in place.
TEST(Regex, GroupSpanLongerThanCapturesIsCleared) {
  std::expected<Regex, Error> regex = Regex::compile("(a)");
  ASSERT_TRUE(regex);
  std::vector<Capture> groups{"stale", "stale", "stale"};
  ASSERT_TRUE(regex->match("a", groups));
  EXPECT_EQ(groups, (std::vector<Capture>{"a", std::nullopt, std::nullopt}));
  EXPECT_EQ(regex->capture_count(), 1u);
}

}  // namespace
}  // namespace pexo::regex
