// Glob patterns for window labels, address scopes and file-system path scopes.
//
// Both flavours match the whole text, character by character (Unicode scalar
// values; a byte that is not valid UTF-8 is one character that only "*" and
// "?" match). Pattern syntax: "*" any run of characters, "?" one character,
// "[...]" one character of a class with ranges ("[a-z0-9_]"), negated by a
// leading "!" or "^"; a "]" right after the opening (and negation) and a "-"
// at either end are members. There is no escape character: "[*]" matches "*".
//
// Flavor::label (window and webview labels, and addresses such as "https://*"):
// case-sensitive; "/", "\" and a leading "." are ordinary characters, so "*"
// spans "/".
//
// Flavor::path (file-system scopes): "/" and "\" are the same separator; ASCII
// letters match regardless of case; "*", "?" and classes never match a
// separator. "**" must be a whole component:
//   - "A/**" covers everything below A at any depth: "A/b", "A/b/c", also "A/"
//     (zero components below), but not "A" itself, which is the pattern "A";
//   - "A/**/B" matches "A/B", "A/x/B", "A/x/y/B"; a leading "**/B" matches "B"
//     and "x/B"; "**" alone matches any path.
// Paths are compared as given: no separator is collapsed or trimmed.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pexo::glob {

enum class Flavor { label, path };

class Pattern {
 public:
  // The error describes what is wrong and where (byte offset in the pattern).
  [[nodiscard]] static std::expected<Pattern, std::string> compile(std::string_view text,
                                                                   Flavor flavor);

  // Whether the whole of `candidate` matches. Time grows with the product of
  // the pattern's and the candidate's lengths, never exponentially.
  [[nodiscard]] bool matches(std::string_view candidate) const;

  [[nodiscard]] std::string_view text() const { return text_; }
  [[nodiscard]] Flavor flavor() const { return flavor_; }

 private:
  enum class Kind : std::uint8_t {
    literal,    // one given character
    any,        // "?"
    set,        // "[...]"
    separator,  // "/" or "\" (path flavour)
    star,       // "*"
    any_dirs,   // "**/" (path flavour): nothing, or anything that ends with a separator
    any_path,   // "**" at the end or alone (path flavour): anything
  };
  struct Token {
    Kind kind;
    char32_t ch = 0;        // literal
    std::uint32_t set = 0;  // index into sets_
  };
  struct CharSet {
    bool negated = false;
    std::vector<std::pair<char32_t, char32_t>> ranges;
  };

  Pattern() = default;
  bool step_matches(const Token& token, char32_t c) const;
  bool in_set(const CharSet& set, char32_t c) const;

  std::string text_;
  Flavor flavor_ = Flavor::label;
  std::vector<Token> tokens_;
  std::vector<CharSet> sets_;
};

}  // namespace pexo::glob
