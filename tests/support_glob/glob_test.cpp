/*
 * Tests the glob matcher in its two flavors. Label patterns match whole strings case-sensitively
 * by Unicode character, and "*" crosses "/" and "\". Path patterns treat "/" and "\" alike and
 * ignore ASCII case, though not the case of other letters. In path patterns "*", "?" and classes
 * stay inside one component, and "**" must be a whole component spanning any depth. Patterns are
 * compiled once, giving either a Pattern or an error string, and then matched; check runs most of
 * the tables.
 */
#include "glob/glob.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using pexo::glob::Flavor;
using pexo::glob::Pattern;

// One table row: a pattern, a candidate, and whether the whole candidate must match.
struct MatchCase {
  std::string pattern;
  std::string candidate;
  bool expected;
};

// Asserting on compile ends the table at the first pattern that fails to compile, since calling
// matches on an error result would be invalid.
void check(Flavor flavor, const std::vector<MatchCase>& cases) {
  for (const auto& c : cases) {
    const auto pattern = Pattern::compile(c.pattern, flavor);
    ASSERT_TRUE(pattern.has_value()) << c.pattern << ": " << pattern.error();
    EXPECT_EQ(pattern->matches(c.candidate), c.expected)
        << '"' << c.pattern << "\" against \"" << c.candidate << '"';
  }
}

// In label flavor "/" and "\" are ordinary characters, a leading "." needs no explicit match, and
// "**" behaves like "*".
TEST(GlobLabel, MatchesWholeLabelsCaseSensitively) {
  check(Flavor::label, {
                           {"main", "main", true},   {"main", "Main", false},
                           {"main", "main2", false}, {"main", "mai", false},
                           {"", "", true},           {"", "a", false},
                           {"*", "", true},          {"*", "any/thing\\at all", true},
                           {"m*", "main", true},     {"*n", "main", true},
                           {"m*n", "mn", true},      {"m*n", "mnx", false},
                           {"m**n", "main", true},   {"?", "a", true},
                           {"?", "", false},         {"m?in", "main", true},
                           {"m?in", "man", false},   {".*", ".hidden", true},
                           {"*.txt", ".txt", true},  {"a/b", "a\\b", false},
                           {"\\", "\\", true},       {"*/*", "a/b/c", true},
                       });
}

TEST(GlobLabel, CharactersAreScalarValues) {
  check(Flavor::label, {
                           {"?", "한", true},
                           {"??", "한", false},
                           {"메인-?", "메인-창", true},
                           {"[가-힣]", "한", true},
                           {"[가-힣]", "a", false},
                           {"[!가-힣]", "a", true},
                           // a byte that is not UTF-8 is one character
                           {"main?", "main\xff", true},
                           {"main*", "main\xc3", true},
                           {"main", "main\xff", false},
                       });
}

// "!" and "^" both negate a class. A "]" right after "[" or after the negation is literal. A "-"
// at either end is literal. "*", "?" and "[" are literal inside a class.
TEST(GlobLabel, CharacterClasses) {
  check(Flavor::label, {
                           {"[abc]", "b", true},    {"[abc]", "d", false}, {"[a-c]x", "bx", true},
                           {"[a-cx-z]", "y", true}, {"[!a-c]", "d", true}, {"[!a-c]", "a", false},
                           {"[^a]", "b", true},     {"[^a]", "a", false},  {"[]]", "]", true},
                           {"[!]]", "a", true},     {"[!]]", "]", false},  {"[a-]", "-", true},
                           {"[-a]", "-", true},     {"[*]", "*", true},    {"[*]", "a", false},
                           {"[?]", "?", true},      {"[[]", "[", true},    {"[!/]", "/", false},
                           {"[A-Z]", "a", false},
                       });
}

// Address scopes depend on case-sensitive prefixes, so the scheme must match letter for letter at
// the start and cannot appear later in the string.
TEST(GlobLabel, ServesAddressScopes) {
  check(Flavor::label, {
                           {"mailto:*", "mailto:someone@example.com", true},
                           {"tel:*", "tel:+82-2-123-4567", true},
                           {"https://*", "https://example.com/a/b?q=1#f", true},
                           {"http://*", "http://127.0.0.1:8080/", true},
                           {"http://*", "https://example.com", false},
                           {"https://*", "ftp://example.com", false},
                           {"https://*", "file:///etc/passwd", false},
                           {"https://*", "HTTPS://example.com", false},
                           {"mailto:*", "javascript:mailto:x", false},
                       });
}

TEST(GlobPath, SeparatorsCaseAndComponents) {
  check(Flavor::path, {
                          {"/a", "/a", true},
                          {"/a", "/A", true},
                          {"/a", "/a/", false},
                          {"/a", "\\a", true},
                          {"C:\\Users\\me\\**", "c:/users/ME/file.txt", true},
                          {"/é", "/É", false},
                          {"/a/*", "/a/b", true},
                          {"/a/*", "/a/", true},
                          {"/a/*", "/a/b/c", false},
                          {"/a/*", "/a/b\\c", false},
                          {"/a*", "/abc", true},
                          {"/a*", "/a/b", false},
                          {"/a*/b", "/ax/b", true},
                          {"/a/*.txt", "/a/x.TXT", true},
                          {"/a?b", "/a/b", false},
                          {"/a?b", "/a\\b", false},
                          {"/a?b", "/axb", true},
                          {"/[a-c]", "/B", true},
                          {"/[A-C]", "/b", true},
                          {"/[!a]", "/A", false},
                          {"/a[/]b", "/a/b", false},
                          {"/a[!x]b", "/a/b", false},
                          {"/a[!x]b", "/a\\b", false},
                      });
}

TEST(GlobPath, RecursiveWildcard) {
  check(Flavor::path, {
                          // everything below the folder, not the folder itself
                          {"/a/**", "/a/b", true},
                          {"/a/**", "/a/b/c", true},
                          {"/a/**", "/a/b\\c/d.txt", true},
                          {"/a/**", "/a/", true},
                          {"/a/**", "/a", false},
                          {"/a/**", "/ab", false},
                          {"/a/**", "/ab/c", false},
                          {"/a/**", "/A/B", true},
                          {"/a/**/c", "/a/c", true},
                          {"/a/**/c", "/a/b/c", true},
                          {"/a/**/c", "/a/b/d/c", true},
                          {"/a/**/c", "/a/bc", false},
                          {"/a/**/c", "/a/b/cd", false},
                          {"/a/**/*.log", "/a/x/y/z.LOG", true},
                          {"**/x", "x", true},
                          {"**/x", "a/b/x", true},
                          {"**/x", "ax", false},
                          {"**", "", true},
                          {"**", "/any/thing", true},
                          {"/**/**", "/a/b", true},
                      });
}

// The application-folder scopes: the folder and everything below it is
// allowed, the webview's data folder below the local data folder is denied.
TEST(GlobPath, ApplicationFolderScopes) {
  const std::string root = "C:\\Users\\kim\\AppData\\Local\\com.pexo.ravude";
  const auto allow_self = Pattern::compile(root, Flavor::path);
  const auto allow_below = Pattern::compile(root + "/**", Flavor::path);
  const auto deny = Pattern::compile(root + "/EBWebView/**", Flavor::path);
  ASSERT_TRUE(allow_self && allow_below && deny);
  const auto allowed = [&](const std::string& path) {
    return !deny->matches(path) && (allow_self->matches(path) || allow_below->matches(path));
  };
  EXPECT_TRUE(allowed(root));
  EXPECT_TRUE(allowed(root + "\\settings.json"));
  EXPECT_TRUE(allowed(root + "\\logs\\today.log"));
  EXPECT_TRUE(allowed("c:/users/KIM/appdata/local/com.pexo.ravude/x"));
  EXPECT_FALSE(allowed(root + "\\EBWebView\\Default\\Cookies"));
  EXPECT_FALSE(allowed(root + "/ebwebview/Local State"));
  EXPECT_FALSE(allowed(root + ".evil\\x"));
  EXPECT_FALSE(allowed("C:\\Users\\kim\\AppData\\Local"));
}

// Offsets are in bytes. For "x[ab힣-가]" offset 4 falls on the range's first character after "x[ab".
// "[]" never closes because a "]" right after "[" is literal. "/a**" is reported at the "**".
TEST(Glob, CompileErrorsDescribeTheFault) {
  struct Case {
    std::string pattern;
    Flavor flavor;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"[abc", Flavor::label, "unclosed character class at offset 0"},
      {"a[", Flavor::path, "unclosed character class at offset 1"},
      {"[]", Flavor::label, "unclosed character class at offset 0"},
      {"[!", Flavor::label, "unclosed character class at offset 0"},
      {"[z-a]", Flavor::label, "invalid range \"z-a\" in character class at offset 1"},
      {"x[ab힣-가]", Flavor::path, "invalid range \"힣-가\" in character class at offset 4"},
      {"/a/**b", Flavor::path,
       "recursive wildcard \"**\" must be a whole path component at offset 3"},
      {"/a**", Flavor::path,
       "recursive wildcard \"**\" must be a whole path component at offset 2"},
      {"/a/***", Flavor::path,
       "recursive wildcard \"**\" must be a whole path component at offset 3"},
      {"\xff", Flavor::label, "invalid UTF-8 at offset 0"},
      {"a[\xc3]", Flavor::path, "invalid UTF-8 at offset 2"},
  };
  for (const auto& c : cases) {
    const auto pattern = Pattern::compile(c.pattern, c.flavor);
    ASSERT_FALSE(pattern.has_value()) << '"' << c.pattern << "\" compiled";
    EXPECT_EQ(pattern.error(), c.error);
  }
}

// A copied Pattern keeps its source text, its flavor and the compiled matching behavior.
TEST(Glob, CopiesKeepTextAndBehaviour) {
  const auto compiled = Pattern::compile("/a/**", Flavor::path);
  ASSERT_TRUE(compiled.has_value());
  const Pattern copy = *compiled;
  EXPECT_EQ(copy.text(), "/a/**");
  EXPECT_EQ(copy.flavor(), Flavor::path);
  EXPECT_TRUE(copy.matches("/A/b"));
  EXPECT_FALSE(copy.matches("/a"));
}

// The missing final "b" forces every way of splitting the 20000 characters among the many stars to
// fail, which a matcher that retries each split would not finish in reasonable time.
TEST(Glob, ManyStarsDoNotBacktrackExponentially) {
  const std::string text(20000, 'a');
  for (const auto flavor : {Flavor::label, Flavor::path}) {
    const auto pattern = Pattern::compile("*a*a*a*a*a*a*a*a*a*a*a*a*b", flavor);
    ASSERT_TRUE(pattern.has_value());
    EXPECT_FALSE(pattern->matches(text));
    EXPECT_TRUE(pattern->matches(text + "b"));
  }
}

}  // namespace
