/*
 * Compiles glob text into a flat list of tokens plus a table of character classes, then matches
 * candidates by stepping a set of token positions through the candidate one decoded character at a
 * time. compile decides per flavour which characters become separator, wildcard or literal tokens.
 * In path flavour it folds ASCII literals to lower case; step_matches and in_set then apply the
 * same folding and separator rules to candidate characters. Because matching tracks all live
 * positions at once instead of backtracking, each candidate character costs at most one pass over
 * the tokens.
 */
#include "glob/glob.hpp"

#include <algorithm>

#include "glob/utf8.hpp"

namespace pexo::glob {
namespace {

// In path flavour both slash kinds count as the same separator.
bool is_separator(char32_t c) {
  return c == U'/' || c == U'\\';
}

// Only ASCII upper case is lowered: 'Q' becomes 'q', while 'É' and '/' are unchanged.
char32_t fold(char32_t c) {
  return c >= U'A' && c <= U'Z' ? c + (U'a' - U'A') : c;
}

// Swaps ASCII case in both directions. Class ranges are stored unfolded, so in_set retries with
// the other case, letting "[A-Z]" match 'q' in path flavour.
char32_t other_case(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c + (U'a' - U'A');
  if (c >= U'a' && c <= U'z') return c - (U'a' - U'A');
  return c;
}

// Builds messages such as "unclosed character class at offset 3", where the offset is a byte index
// into the pattern.
std::unexpected<std::string> error_at(std::string_view what, std::size_t offset) {
  return std::unexpected(std::string(what) + " at offset " + std::to_string(offset));
}

}  // namespace

// Scans the pattern byte by byte, decoding UTF-8 only for literals and class members. Any syntax
// error stops compilation with a message.
std::expected<Pattern, std::string> Pattern::compile(std::string_view text, Flavor flavor) {
  Pattern pattern;
  pattern.text_ = std::string(text);
  pattern.flavor_ = flavor;
  const bool path = flavor == Flavor::path;
  const auto push = [&](Kind kind, char32_t ch = 0, std::uint32_t set = 0) {
    pattern.tokens_.push_back(Token{kind, ch, set});
  };

  std::size_t pos = 0;
  while (pos < text.size()) {
    const char c = text[pos];
    if (c == '*') {
      // Counts the whole run of stars so that it is handled as one unit.
      std::size_t run = 1;
      while (pos + run < text.size() && text[pos + run] == '*') ++run;
      if (path && run > 1) {
        const bool starts_component =
            pos == 0 || is_separator(static_cast<unsigned char>(text[pos - 1]));
        const std::size_t after = pos + run;
        const bool ends_component =
            after == text.size() || is_separator(static_cast<unsigned char>(text[after]));
        if (run > 2 || !starts_component || !ends_component) {
          return error_at("recursive wildcard \"**\" must be a whole path component", pos);
        }
        if (after == text.size()) {
          push(Kind::any_path);
          pos = after;
        } else {
          push(Kind::any_dirs);  // takes the separator after it
          pos = after + 1;
        }
        continue;
      }
      // Single stars, and every run in label flavour, become one star token, so "***" behaves like
      // "*".
      push(Kind::star);  // a run of stars in a label is one star
      pos += run;
      continue;
    }
    if (c == '?') {
      push(Kind::any);
      ++pos;
      continue;
    }
    // In label flavour slashes fall through and become ordinary literals.
    if (path && (c == '/' || c == '\\')) {
      push(Kind::separator);
      ++pos;
      continue;
    }
    if (c == '[') {
      // `open` keeps the offset of "[" for the unclosed-class error.
      const std::size_t open = pos++;
      CharSet set;
      if (pos < text.size() && (text[pos] == '!' || text[pos] == '^')) {
        set.negated = true;
        ++pos;
      }
      // A "]" met as the first member is a member rather than the close, so "[]a]" holds ']' and
      // 'a'.
      bool first = true;
      while (true) {
        if (pos >= text.size()) return error_at("unclosed character class", open);
        if (text[pos] == ']' && !first) break;
        first = false;
        const auto low = utf8::decode(text, pos);
        if (utf8::is_invalid(low.value)) return error_at("invalid UTF-8", pos);
        const std::size_t low_at = pos;
        pos += low.size;
        char32_t high = low.value;
        // A "-" followed by "]" is not a range, so "[a-]" holds 'a' and '-'. A leading "-" is read
        // as an ordinary member.
        if (pos + 1 < text.size() && text[pos] == '-' && text[pos + 1] != ']') {
          const auto decoded = utf8::decode(text, pos + 1);
          if (utf8::is_invalid(decoded.value)) return error_at("invalid UTF-8", pos + 1);
          high = decoded.value;
          // A reversed range such as "[z-a]" is refused, and the error quotes the range text.
          if (high < low.value) {
            return error_at("invalid range \"" +
                                std::string(text.substr(low_at, pos + 1 + decoded.size - low_at)) +
                                "\" in character class",
                            low_at);
          }
          pos += 1 + decoded.size;
        }
        set.ranges.emplace_back(low.value, high);
      }
      ++pos;  // the closing "]"
      // The index is taken before push_back, so it equals the new set's position in sets_.
      push(Kind::set, 0, static_cast<std::uint32_t>(pattern.sets_.size()));
      pattern.sets_.push_back(std::move(set));
      continue;
    }
    const auto decoded = utf8::decode(text, pos);
    if (utf8::is_invalid(decoded.value)) return error_at("invalid UTF-8", pos);
    // Path literals are stored folded; step_matches folds the candidate character the same way.
    push(Kind::literal, path ? fold(decoded.value) : decoded.value);
    pos += decoded.size;
  }
  return pattern;
}

// Tests one character against a class. It checks the ranges, then in path flavour the character's
// other ASCII case, and applies negation last.
bool Pattern::in_set(const CharSet& set, char32_t c) const {
  const auto contains = [&](char32_t x) {
    for (const auto& [low, high] : set.ranges) {
      if (x >= low && x <= high) return true;
    }
    return false;
  };
  // A separator is refused before negation is applied, so even "[!a]" never matches '/' in path
  // flavour.
  if (flavor_ == Flavor::path && is_separator(c)) return false;
  bool member = contains(c);
  if (!member && flavor_ == Flavor::path) {
    const char32_t other = other_case(c);
    member = other != c && contains(other);
  }
  // Negation flips the result: with "[!a-c]", 'b' gives member true, so the function returns
  // false.
  return member != set.negated;
}

// Handles the tokens that consume exactly one character. Wildcard tokens return false here because
// matches handles them itself.
bool Pattern::step_matches(const Token& token, char32_t c) const {
  const bool path = flavor_ == Flavor::path;
  switch (token.kind) {
    case Kind::literal:
      return (path ? fold(c) : c) == token.ch && !(path && is_separator(c));
    case Kind::any:
      return !(path && is_separator(c));
    case Kind::set:
      return in_set(sets_[token.set], c);
    case Kind::separator:
      return is_separator(c);
    case Kind::star:
    case Kind::any_dirs:
    case Kind::any_path:
      break;
  }
  return false;
}

bool Pattern::matches(std::string_view candidate) const {
  // A simulation of the pattern's automaton: state i means "token i is next",
  // state m that the whole pattern has matched.
  const std::size_t m = tokens_.size();
  // std::string as a byte set: short patterns stay on the stack.
  std::string current(m + 1, '\0');
  // Holds the states reached after the current candidate character. It is cleared at the start of
  // each step.
  std::string next(m + 1, '\0');
  // Wildcards can match zero characters, so entering one also enters the states after it.
  const auto is_wildcard = [&](std::size_t i) {
    const Kind kind = tokens_[i].kind;
    return kind == Kind::star || kind == Kind::any_dirs || kind == Kind::any_path;
  };
  // Enters state i and every state that wildcards, matching nothing, lead to.
  const auto enter = [&](std::string& states, std::size_t i) {
    // Stops at a state already set, at the final state, or after the first non-wildcard. With
    // tokens [star, any_dirs, literal x], enter(current, 0) sets states 0, 1 and 2.
    while (states[i] == 0) {
      states[i] = 1;
      if (i == m || !is_wildcard(i)) break;
      ++i;
    }
  };
  enter(current, 0);

  const bool path = flavor_ == Flavor::path;
  std::size_t pos = 0;
  // An invalid byte decodes to a value above U+10FFFF, which equals no literal, and it is consumed
  // as one character.
  while (pos < candidate.size()) {
    const auto decoded = utf8::decode(candidate, pos);
    const char32_t c = decoded.value;
    pos += decoded.size;
    std::fill(next.begin(), next.end(), '\0');
    bool alive = false;
    // State m has no token, so a match that has reached it dies when more characters follow.
    for (std::size_t i = 0; i < m; ++i) {
      if (current[i] == 0) continue;
      const Token& token = tokens_[i];
      switch (token.kind) {
        // A star stays in its own state and keeps its successors open, except on a separator in
        // path flavour.
        case Kind::star:
          if (!(path && is_separator(c))) {
            enter(next, i);
            alive = true;
          }
          break;
        case Kind::any_path:
          enter(next, i);
          alive = true;
          break;
        case Kind::any_dirs:
          // Only at a component boundary may it stop taking characters.
          if (is_separator(c)) {
            enter(next, i);
          } else {
            next[i] = 1;
          }
          alive = true;
          break;
        default:
          if (step_matches(token, c)) {
            enter(next, i + 1);
            alive = true;
          }
          break;
      }
    }
    // Returns early once no state survives, since no later character can revive one.
    if (!alive) return false;
    current.swap(next);
  }
  // The whole candidate matched only if the final state is live after its last character.
  return current[m] != 0;
}

}  // namespace pexo::glob
