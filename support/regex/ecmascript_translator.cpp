/*
 * Translates an ECMAScript regular expression, read with Unicode and set-notation class rules,
 * into PCRE2 syntax with matching behaviour. translate_ecmascript first decodes the pattern to
 * code points. It then runs a pre-scan that lists capturing groups, so back-references can point
 * forward. Then a recursive-descent Translator writes PCRE2 text to out_ while each step reports
 * whether its part can match the empty string. Capturing groups are renamed g1, g2, and so on, and
 * extra helper groups h1, h2, and so on enforce ECMAScript's rule against empty iterations. The
 * first error wins and carries its code-point offset.
 */
#include "regex/ecmascript_translator.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pexo::regex {
namespace {

// Deeper nesting of groups and classes is refused: the translator recurses.
constexpr std::size_t kMaxNesting = 128;
// PCRE2 counts repetitions in 16 bits.
constexpr std::uint32_t kMaxRepeat = 65535;

// ECMAScript's WhiteSpace and LineTerminator code points, as class items.
constexpr std::string_view kWhiteSpaceItems =
    "\\x{9}-\\x{D}\\x{20}\\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}"
    "\\x{205F}\\x{3000}\\x{FEFF}";
// \d and \w cover ASCII only, written as class items so they can join a larger bracket.
constexpr std::string_view kDigitItems = "0-9";
constexpr std::string_view kWordItems = "A-Za-z0-9_";
// "." stops at line terminators only (no "s" flag).
constexpr std::string_view kDot = "[^\\x{A}\\x{D}\\x{2028}\\x{2029}]";
// kAnything matches one code point including line terminators. kNothing is an empty negative
// lookahead, which always fails; it stands for classes that can hold no code point.
constexpr std::string_view kAnything = "(?s:.)";
constexpr std::string_view kNothing = "(?:(?!))";

bool is_surrogate(char32_t c) {
  return c >= 0xD800 && c <= 0xDFFF;
}
bool is_decimal_digit(char32_t c) {
  return c >= '0' && c <= '9';
}
bool is_ascii_letter(char32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_hex_digit(char32_t c) {
  return is_decimal_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
// Expects a character already accepted by is_hex_digit; any other input falls to the upper-case
// branch.
std::uint32_t hex_value(char32_t c) {
  if (is_decimal_digit(c)) return c - U'0';
  if (c >= 'a' && c <= 'f') return c - U'a' + 10;
  return c - U'A' + 10;
}
bool is_one_of(char32_t c, std::u32string_view set) {
  return set.find(c) != std::u32string_view::npos;
}

// Characters that may be identity-escaped anywhere, as in "\.".
constexpr std::u32string_view kSyntaxCharacters = U"^$\\.*+?()[]{}|";
// Characters that must be escaped inside a class.
constexpr std::u32string_view kClassSetSyntaxCharacters = U"()[]{}/-\\|";
// Punctuators that may be escaped inside a class.
constexpr std::u32string_view kClassSetReservedPunctuators = U"&-!#%,:;<=>@`~";
// Punctuators that a class refuses when they appear doubled, as in "!!".
constexpr std::u32string_view kClassSetDoublePunctuators = U"&!#$%*+,.:;<=>?@^`~";

// Writes upper-case hex digits, most significant first. 0x2028 gives "\x{2028}", and the do-while
// makes 0 give "\x{0}" instead of empty braces.
std::string hex_escape(char32_t c) {
  static constexpr std::array<char, 16> kDigits = {'0', '1', '2', '3', '4', '5', '6', '7',
                                                   '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'};
  std::string digits;
  auto value = static_cast<std::uint32_t>(c);
  do {
    digits.insert(digits.begin(), kDigits[value & 0xF]);
    value >>= 4;
  } while (value != 0);
  return "\\x{" + digits + "}";
}

// Decodes UTF-8; an ECMAScript pattern is a sequence of code points.
std::optional<std::u32string> decode_utf8(std::string_view text) {
  // Reserves one slot per byte, an upper bound on the number of code points.
  std::u32string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    char32_t c = 0;
    if (lead < 0x80) {
      length = 1;
      c = lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      c = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      c = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      c = lead & 0x07u;
    } else {
      return std::nullopt;
    }
    if (i + length > text.size()) return std::nullopt;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return std::nullopt;
      c = (c << 6) | (next & 0x3Fu);
    }
    // Two-byte overlongs cannot occur because leads C0 and C1 are refused above. E0 80 80 decodes
    // to 0 and is caught here.
    const bool overlong = (length == 3 && c < 0x800) || (length == 4 && c < 0x10000);
    // Any malformed sequence rejects the whole pattern; nothing is replaced.
    if (overlong || c > 0x10FFFF || is_surrogate(c)) return std::nullopt;
    out.push_back(c);
    i += length;
  }
  return out;
}

// One member of a class: either text that fits inside one PCRE2 [...] or an
// expression of its own that matches exactly one code point.
struct Member {
  // True means `text` is bracket contents such as "0-9". False means `text` is a complete
  // expression matching one code point.
  bool is_item = true;
  std::string text;
};

// An empty item list becomes kNothing instead of an empty bracket.
std::string member_expression(const Member& member) {
  if (!member.is_item) return member.text;
  return member.text.empty() ? std::string(kNothing) : "[" + member.text + "]";
}

// Refuses what `expression` matches at this point, then consumes one code point. negate("[a]")
// gives "(?:(?![a])(?s:.))", which matches any single code point but 'a'.
std::string negate(const std::string& expression) {
  return "(?:(?!" + expression + ")" + std::string(kAnything) + ")";
}

// Joins the items into one bracket and adds whole expressions as alternatives. Negating a plain
// bracket uses "[^"; once expressions are mixed in, negate wraps the alternation instead. "[]"
// gives kNothing, and "[^]" gives kAnything.
std::string union_expression(const std::string& items, const std::vector<std::string>& others,
                             bool negated) {
  if (others.empty()) {
    if (items.empty()) return std::string(negated ? kAnything : kNothing);
    return (negated ? "[^" : "[") + items + "]";
  }
  std::string alternatives;
  if (!items.empty()) alternatives = "[" + items + "]";
  for (const std::string& other : others) {
    if (!alternatives.empty()) alternatives += '|';
    alternatives += other;
  }
  const std::string expression = "(?:" + alternatives + ")";
  return negated ? negate(expression) : expression;
}

// A range of code points as class items, leaving out surrogates, which
// cannot occur in UTF-8 input.
std::string range_items(char32_t low, char32_t high) {
  // Surrogates are cut out of the range: 0xD000 to 0xE100 gives
  // "\x{D000}-\x{D7FF}\x{E000}-\x{E100}". A range lying wholly inside the surrogates yields no
  // items, which member_expression turns into kNothing.
  std::string items;
  auto add = [&items](char32_t a, char32_t b) {
    if (a > b) return;
    items += hex_escape(a);
    if (b != a) items += "-" + hex_escape(b);
  };
  if (high < 0xD800 || low > 0xDFFF) {
    add(low, high);
  } else {
    if (low < 0xD800) add(low, 0xD7FF);
    if (high > 0xDFFF) add(0xE000, high);
  }
  return items;
}

struct GeneralCategory {
  std::string_view long_name;
  std::string_view short_name;
};
// Maps long names and aliases to PCRE2's short names. Cased letters map to "L&".
constexpr auto kGeneralCategories = std::to_array<GeneralCategory>({
    {"Letter", "L"},
    {"Cased_Letter", "L&"},
    {"LC", "L&"},
    {"Uppercase_Letter", "Lu"},
    {"Lowercase_Letter", "Ll"},
    {"Titlecase_Letter", "Lt"},
    {"Modifier_Letter", "Lm"},
    {"Other_Letter", "Lo"},
    {"Mark", "M"},
    {"Combining_Mark", "M"},
    {"Nonspacing_Mark", "Mn"},
    {"Spacing_Mark", "Mc"},
    {"Enclosing_Mark", "Me"},
    {"Number", "N"},
    {"Decimal_Number", "Nd"},
    {"digit", "Nd"},
    {"Letter_Number", "Nl"},
    {"Other_Number", "No"},
    {"Punctuation", "P"},
    {"punct", "P"},
    {"Connector_Punctuation", "Pc"},
    {"Dash_Punctuation", "Pd"},
    {"Open_Punctuation", "Ps"},
    {"Close_Punctuation", "Pe"},
    {"Initial_Punctuation", "Pi"},
    {"Final_Punctuation", "Pf"},
    {"Other_Punctuation", "Po"},
    {"Symbol", "S"},
    {"Math_Symbol", "Sm"},
    {"Currency_Symbol", "Sc"},
    {"Modifier_Symbol", "Sk"},
    {"Other_Symbol", "So"},
    {"Separator", "Z"},
    {"Space_Separator", "Zs"},
    {"Line_Separator", "Zl"},
    {"Paragraph_Separator", "Zp"},
    {"Other", "C"},
    {"Control", "Cc"},
    {"cntrl", "Cc"},
    {"Format", "Cf"},
    {"Private_Use", "Co"},
    {"Unassigned", "Cn"},
    {"Surrogate", "Cs"},
});
constexpr auto kGeneralCategoryShortNames = std::to_array<std::string_view>(
    {"L",  "Lu", "Ll", "Lt", "Lm", "Lo", "M",  "Mn", "Mc", "Me", "N",  "Nd", "Nl",
     "No", "P",  "Pc", "Pd", "Ps", "Pe", "Pi", "Pf", "Po", "S",  "Sm", "Sc", "Sk",
     "So", "Z",  "Zs", "Zl", "Zp", "C",  "Cc", "Cf", "Co", "Cn", "Cs"});

// Matches names exactly and case-sensitively, trying short names before long ones: "Lu" returns
// "Lu", and "digit" returns "Nd".
std::optional<std::string_view> general_category(std::string_view name) {
  for (std::string_view short_name : kGeneralCategoryShortNames) {
    if (name == short_name) return short_name;
  }
  for (const GeneralCategory& category : kGeneralCategories) {
    if (name == category.long_name) return category.short_name;
  }
  return std::nullopt;
}

// First pass: the capturing groups, in order, with their names (empty when
// unnamed), so that back-references may point forwards.
std::vector<std::u32string> capturing_groups(std::u32string_view p) {
  // A rough scan, not a parse. It skips the code point after each "\" and tracks nested class
  // depth so that "(" inside a class is ignored. It lists "(?<name" but not a lookbehind, and
  // lists a bare "(" unnamed. "(a)(?<x>b)(?:c)" gives ["", "x"]. When no ">" follows a name, the
  // rest of the pattern is taken as the name.
  std::vector<std::u32string> groups;
  std::size_t class_depth = 0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const char32_t c = p[i];
    if (c == '\\') {
      ++i;
      continue;
    }
    if (class_depth > 0) {
      if (c == '[') ++class_depth;
      if (c == ']') --class_depth;
      continue;
    }
    if (c == '[') {
      class_depth = 1;
    } else if (c == '(') {
      if (i + 1 < p.size() && p[i + 1] == '?') {
        if (i + 3 < p.size() && p[i + 2] == '<' && p[i + 3] != '=' && p[i + 3] != '!') {
          const std::size_t end = p.find(U'>', i + 3);
          groups.emplace_back(p.substr(
              i + 3, end == std::u32string_view::npos ? std::u32string_view::npos : end - (i + 3)));
        }
      } else {
        groups.emplace_back();
      }
    }
  }
  return groups;
}

class Translator {
 public:
  // `pattern` must outlive the Translator, because p_ keeps only a view of it.
  explicit Translator(std::u32string_view pattern)
      : p_(pattern), groups_(capturing_groups(pattern)) {}

  // A ")" with no open group stops the top-level disjunction early, which is why leftover input
  // means an unmatched ')'. The reported count covers ECMAScript groups only, not helpers.
  std::expected<Translation, Error> run() {
    bool nullable = false;
    if (!disjunction(nullable)) return std::unexpected(*error_);
    if (pos_ < p_.size()) {
      fail("unmatched ')'");
      return std::unexpected(*error_);
    }
    return Translation{std::move(out_), groups_.size()};
  }

 private:
  // Only the first message is kept, and later failures just return false. The offset is a
  // code-point index, not a byte index.
  bool fail(std::string_view message) {
    if (!error_) {
      error_ = Error{"invalid regular expression: " + std::string(message) + " at offset " +
                     std::to_string(pos_)};
    }
    return false;
  }

  [[nodiscard]] bool at_end() const { return pos_ >= p_.size(); }
  // Past the end this returns U'\0'. Callers that must tell the end apart from a real NUL check
  // at_end or has.
  [[nodiscard]] char32_t peek(std::size_t ahead = 0) const {
    return pos_ + ahead < p_.size() ? p_[pos_ + ahead] : U'\0';
  }
  [[nodiscard]] bool has(std::size_t ahead) const { return pos_ + ahead < p_.size(); }

  // Both disjunction and character_class count toward kMaxNesting, so a pattern such as 129 nested
  // "(" fails with "nested too deeply".
  bool enter() {
    if (++depth_ > kMaxNesting) return fail("nested too deeply");
    return true;
  }
  void leave() { --depth_; }

  // Each parse step also tells whether what it parsed can match the empty
  // string, which decides where the empty-iteration check is needed.
  bool disjunction(bool& nullable) {
    if (!enter()) return false;
    if (!alternative(nullable)) return false;
    // Each "|" is copied through unchanged.
    while (!at_end() && peek() == '|') {
      ++pos_;
      out_ += '|';
      bool alternative_nullable = false;
      if (!alternative(alternative_nullable)) return false;
      nullable = nullable || alternative_nullable;
    }
    leave();
    return true;
  }

  bool alternative(bool& nullable) {
    // An empty alternative is nullable; otherwise the alternative is nullable only if every term
    // is.
    nullable = true;
    while (!at_end() && peek() != '|' && peek() != ')') {
      bool term_nullable = false;
      if (!term(term_nullable)) return false;
      nullable = nullable && term_nullable;
    }
    return true;
  }

  bool term(bool& nullable) {
    // `atom_start` marks where this atom's output begins, so quantifier can insert the helper
    // lookahead before the atom.
    const std::size_t atom_start = out_.size();
    const char32_t c = peek();
    nullable = false;
    switch (c) {
      case '^':
        ++pos_;
        out_ += '^';
        nullable = true;
        return true;
      case '$':
        ++pos_;
        // ECMAScript "$" without a multiline flag matches only at the end of input, which PCRE2
        // expresses as \z.
        out_ += "\\z";
        nullable = true;
        return true;
      case '\\':
        // Word-boundary assertions consume nothing, and the branch returns without calling
        // quantifier.
        if (peek(1) == 'b' || peek(1) == 'B') {
          out_ += peek(1) == 'b' ? "\\b" : "\\B";
          pos_ += 2;
          nullable = true;
          return true;
        }
        return atom_escape(nullable) && quantifier(atom_start, nullable);
      case '(': {
        bool quantifiable = true;
        if (!group(nullable, quantifiable)) return false;
        // Look-arounds take no quantifier with the "u" and "v" flags; the next
        // term reports one as "nothing to repeat".
        return quantifiable ? quantifier(atom_start, nullable) : true;
      }
      case '.':
        ++pos_;
        out_ += kDot;
        return quantifier(atom_start, nullable);
      case '[': {
        std::optional<std::string> expression = character_class();
        if (!expression) return false;
        out_ += *expression;
        return quantifier(atom_start, nullable);
      }
      // A quantifier character read here has no atom before it.
      case '*':
      case '+':
      case '?':
      case '{':
        return fail("nothing to repeat");
      case ']':
      case '}':
        return fail("lone quantifier bracket");
      default:
        ++pos_;
        append_literal(c);
        return quantifier(atom_start, nullable);
    }
  }

  // Letters and digits are written as they are, and everything else is hex-escaped so no code
  // point can act as PCRE2 syntax. An escaped "\." becomes "\x{2E}".
  void append_literal(char32_t c) {
    if (is_surrogate(c)) {
      // A lone surrogate never occurs in UTF-8 input.
      out_ += kNothing;
    } else if (is_ascii_letter(c) || is_decimal_digit(c)) {
      out_ += static_cast<char>(c);
    } else {
      out_ += hex_escape(c);
    }
  }

  // The quantifier after the atom written from `atom_start` on, if any.
  // ECMAScript rejects an iteration beyond the minimum that matches the empty
  // string; PCRE2 does not. For a minimum of zero and an atom that can match
  // empty, each iteration first captures the rest of the input in a helper
  // group and afterwards fails if that rest is still all that is left.
  bool quantifier(std::size_t atom_start, bool& nullable) {
    // Returns true without writing anything when no quantifier follows.
    if (at_end()) return true;
    const char32_t c = peek();
    std::string text;
    std::uint64_t minimum = 0;
    if (c == '*' || c == '+' || c == '?') {
      text = static_cast<char>(c);
      // Only "+" requires an iteration; "*" and "?" have a minimum of zero.
      minimum = c == '+' ? 1 : 0;
      ++pos_;
    } else if (c == '{') {
      ++pos_;
      std::optional<std::uint64_t> low = decimal();
      if (!low) return fail("incomplete quantifier");
      std::optional<std::uint64_t> high = low;
      bool open_ended = false;
      // "{n,}" is open-ended, and "{n,m}" sets an upper bound.
      if (peek() == ',') {
        ++pos_;
        high = decimal();
        open_ended = !high;
      }
      // "{3" and "{3,x}" fail here; "{,3}" already failed at decimal above.
      if (at_end() || peek() != '}') return fail("incomplete quantifier");
      ++pos_;
      if (!open_ended && *high < *low) return fail("numbers out of order in quantifier");
      if (*low > kMaxRepeat || (!open_ended && *high > kMaxRepeat)) {
        return fail("repetition count above 65535 is not supported");
      }
      minimum = *low;
      // The text is rebuilt from the parsed numbers, so "{2,2}" becomes "{2}" and "{007}" becomes
      // "{7}".
      text = "{" + std::to_string(*low);
      if (open_ended) {
        text += ",";
      } else if (*high != *low) {
        text += "," + std::to_string(*high);
      }
      text += "}";
    } else {
      return true;
    }
    if (!at_end() && peek() == '?') {
      text += '?';
      ++pos_;
    }
    // For "(a*)*", the output is "(?:(?=(?<h1>(?s:.)*))(?<g1>a*)(?!\k<h1>\z))*". The lookahead
    // records the rest of the input at the start of each iteration, and the final check fails the
    // iteration if that same rest remains, meaning nothing was consumed.
    if (minimum == 0 && nullable) {
      const std::string helper = "h" + std::to_string(++helper_groups_);
      out_.insert(atom_start, "(?:(?=(?<" + helper + ">(?s:.)*))");
      out_ += "(?!\\k<" + helper + ">\\z))";
    }
    out_ += text;
    // With a minimum of zero, the quantified atom can match the empty string.
    nullable = nullable || minimum == 0;
    return true;
  }

  std::optional<std::uint64_t> decimal() {
    // Reads every digit but stops growing at 2^40, so a long run of digits neither overflows nor
    // slips under the 65535 limit.
    if (at_end() || !is_decimal_digit(peek())) return std::nullopt;
    std::uint64_t value = 0;
    while (!at_end() && is_decimal_digit(peek())) {
      if (value < (std::uint64_t{1} << 40)) value = value * 10 + (peek() - U'0');
      ++pos_;
    }
    return value;
  }

  // Capturing groups are named "g1", "g2", ... in ECMAScript's numbering, so
  // that helper groups may sit between them.
  void open_capturing_group() { out_ += "(?<g" + std::to_string(++capturing_groups_) + ">"; }

  bool group(bool& nullable, bool& quantifiable) {
    // Handles "(?:", the lookaheads, the lookbehinds and named groups. Any other "(?" form, such
    // as "(?i)", is refused.
    ++pos_;  // "("
    quantifiable = true;
    bool lookaround = false;
    if (peek() == '?') {
      const char32_t kind = peek(1);
      if (kind == ':' || kind == '=' || kind == '!') {
        out_ += kind == ':' ? "(?:" : (kind == '=' ? "(?=" : "(?!");
        lookaround = kind != ':';
        pos_ += 2;
      } else if (kind == '<' && (peek(2) == '=' || peek(2) == '!')) {
        out_ += peek(2) == '=' ? "(?<=" : "(?<!";
        lookaround = true;
        pos_ += 3;
      } else if (kind == '<') {
        pos_ += 2;
        if (!group_name()) return false;
        open_capturing_group();
      } else {
        return fail("invalid group");
      }
    } else {
      open_capturing_group();
    }
    // Group contents are parsed recursively, and the group's nullability is that of its
    // disjunction.
    if (!disjunction(nullable)) return false;
    if (at_end() || peek() != ')') return fail("unterminated group");
    ++pos_;
    out_ += ')';
    // A look-around consumes nothing, so it counts as nullable and, per the comment in term, takes
    // no quantifier.
    if (lookaround) {
      quantifiable = false;
      nullable = true;
    }
    return true;
  }

  // A group name after "(?<" or "\k<", up to and including ">".
  std::optional<std::u32string> read_group_name() {
    // The first character must be a letter, '$' or '_'; later characters may also be digits. Any
    // non-ASCII code point is accepted.
    std::u32string name;
    while (!at_end() && peek() != '>') {
      const char32_t c = peek();
      const bool first = name.empty();
      const bool ascii_ok =
          is_ascii_letter(c) || c == '$' || c == '_' || (!first && is_decimal_digit(c));
      if (!(ascii_ok || c > 0x7F)) {
        fail("invalid character in group name");
        return std::nullopt;
      }
      name.push_back(c);
      ++pos_;
    }
    // Fails when no ">" closes the name or when the name is empty.
    if (at_end() || name.empty()) {
      fail("invalid group name");
      return std::nullopt;
    }
    ++pos_;  // ">"
    return name;
  }

  bool group_name() {
    // Counts over the pre-scan list, which includes this group itself, so a name counts as
    // duplicate only when it appears twice. The error is then reported at the first of the two
    // groups.
    std::optional<std::u32string> name = read_group_name();
    if (!name) return false;
    std::size_t count = 0;
    for (const std::u32string& existing : groups_) {
      if (existing == *name) ++count;
    }
    if (count > 1) return fail("duplicate group name");
    return true;
  }

  bool atom_escape(bool& nullable) {
    ++pos_;  // "\"
    if (at_end()) return fail("\\ at end of pattern");
    const char32_t c = peek();
    // Outside a class, a class escape becomes a standalone bracket or expression.
    if (c == 'd' || c == 'D' || c == 'w' || c == 'W' || c == 's' || c == 'S' || c == 'p' ||
        c == 'P') {
      std::optional<Member> member = class_escape();
      if (!member) return false;
      out_ += member_expression(*member);
      return true;
    }
    // Refers to the first group with that name as \k<gN>. References count as nullable because the
    // group may have matched nothing.
    if (c == 'k') {
      ++pos_;
      if (peek() != '<') return fail("invalid named reference");
      ++pos_;
      std::optional<std::u32string> name = read_group_name();
      if (!name) return false;
      for (std::size_t i = 0; i < groups_.size(); ++i) {
        if (groups_[i] == *name) {
          out_ += "\\k<g" + std::to_string(i + 1) + ">";
          nullable = true;
          return true;
        }
      }
      return fail("invalid named capture referenced");
    }
    // Reads all the digits, so "\12" refers to group 12 and fails if fewer groups exist. "\0"
    // falls through to character_escape.
    if (c >= '1' && c <= '9') {
      std::optional<std::uint64_t> number = decimal();
      if (!number || *number > groups_.size()) return fail("invalid back-reference");
      out_ += "\\k<g" + std::to_string(*number) + ">";
      nullable = true;
      return true;
    }
    std::optional<char32_t> character = character_escape(false);
    if (!character) return false;
    append_literal(*character);
    return true;
  }

  // After "\": d D w W s S p{..} P{..}.
  std::optional<Member> class_escape() {
    // \D and \W pass through as PCRE2 items. \S needs a negated bracket of its own, which cannot
    // nest inside another bracket, so it becomes a standalone expression.
    const char32_t c = peek();
    ++pos_;
    switch (c) {
      case 'd':
        return Member{true, std::string(kDigitItems)};
      case 'D':
        return Member{true, "\\D"};
      case 'w':
        return Member{true, std::string(kWordItems)};
      case 'W':
        return Member{true, "\\W"};
      case 's':
        return Member{true, std::string(kWhiteSpaceItems)};
      case 'S':
        return Member{false, "[^" + std::string(kWhiteSpaceItems) + "]"};
      default:
        return property(c == 'P');
    }
  }

  // Accepts "{name}" or "{name=value}" made of ASCII letters, digits and '_'. Only the first '='
  // separates name from value.
  std::optional<Member> property(bool negated) {
    if (peek() != '{') {
      fail("invalid property name");
      return std::nullopt;
    }
    ++pos_;
    std::string name;
    std::string value;
    bool has_value = false;
    while (!at_end() && peek() != '}') {
      const char32_t c = peek();
      if (c == '=' && !has_value) {
        has_value = true;
      } else if (is_ascii_letter(c) || is_decimal_digit(c) || c == '_') {
        (has_value ? value : name) += static_cast<char>(c);
      } else {
        fail("invalid property name");
        return std::nullopt;
      }
      ++pos_;
    }
    if (at_end() || name.empty() || (has_value && value.empty())) {
      fail("invalid property name");
      return std::nullopt;
    }
    ++pos_;  // "}"
    std::string pcre2_name;
    if (has_value) {
      // General categories map to short names, while scripts become PCRE2's "sc:" or "scx:" form,
      // as with "\p{sc=Greek}" giving "\p{sc:Greek}".
      if (name == "General_Category" || name == "gc") {
        std::optional<std::string_view> category = general_category(value);
        if (!category) {
          fail("invalid property name");
          return std::nullopt;
        }
        pcre2_name = *category;
      } else if (name == "Script" || name == "sc") {
        pcre2_name = "sc:" + value;
      } else if (name == "Script_Extensions" || name == "scx") {
        pcre2_name = "scx:" + value;
      } else {
        fail("invalid property name");
        return std::nullopt;
      }
    } else if (std::optional<std::string_view> category = general_category(name)) {
      pcre2_name = *category;
    } else if (name == "Any" || name == "ASCII" || name == "Assigned") {
      // These three are built from ranges or \P{Cn}. Their negations become standalone "[^...]"
      // expressions, so "\P{ASCII}" becomes "[^\x{0}-\x{7F}]".
      const std::string items = name == "Any"     ? "\\x{0}-\\x{10FFFF}"
                                : name == "ASCII" ? "\\x{0}-\\x{7F}"
                                                  : "\\P{Cn}";
      if (!negated) return Member{true, items};
      return Member{false, "[^" + items + "]"};
    } else {
      pcre2_name = name;  // a binary property; PCRE2 rejects names it does not know
    }
    // Other properties become PCRE2 items, negated through \P.
    return Member{true, std::string(negated ? "\\P{" : "\\p{") + pcre2_name + "}"};
  }

  // After "\": a CharacterEscape (and in classes the extra ClassSetCharacter escapes).
  std::optional<char32_t> character_escape(bool in_class) {
    // Returns the code point the escape denotes, having consumed the escape.
    const char32_t c = peek();
    ++pos_;
    switch (c) {
      case 'f':
        return U'\f';
      case 'n':
        return U'\n';
      case 'r':
        return U'\r';
      case 't':
        return U'\t';
      case 'v':
        return U'\v';
      case 'c':
        if (!at_end() && is_ascii_letter(peek())) {
          const char32_t letter = peek();
          ++pos_;
          // The control letter's code modulo 32 gives the character: 'J' (74) and 'j' (106) both
          // give 10.
          return letter % 32;
        }
        fail("invalid unicode escape");
        return std::nullopt;
      case '0':
        // "\0" followed by a digit is refused; there are no octal escapes.
        if (!at_end() && is_decimal_digit(peek())) {
          fail("invalid decimal escape");
          return std::nullopt;
        }
        return U'\0';
      case 'x':
        // Exactly two hex digits are required, so "\x4" is an error.
        if (has(1) && is_hex_digit(peek()) && is_hex_digit(peek(1))) {
          const char32_t value = hex_value(peek()) * 16 + hex_value(peek(1));
          pos_ += 2;
          return value;
        }
        fail("invalid escape");
        return std::nullopt;
      case 'u':
        return unicode_escape();
      default:
        break;
    }
    // Syntax characters and '/' escape to themselves.
    if (is_one_of(c, kSyntaxCharacters) || c == '/') return c;
    // Inside a class, "\b" means backspace rather than a word boundary.
    if (in_class && (c == 'b')) return U'\b';
    if (in_class && is_one_of(c, kClassSetReservedPunctuators)) return c;
    // Steps back so that the error offset points at the escaped character, not past it.
    --pos_;
    fail("invalid escape");
    return std::nullopt;
  }

  // Advances only after all four digits are checked, so a failure leaves pos_ where it was.
  std::optional<std::uint32_t> four_hex_digits() {
    if (!has(3)) return std::nullopt;
    std::uint32_t value = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      if (!is_hex_digit(peek(k))) return std::nullopt;
      value = value * 16 + hex_value(peek(k));
    }
    pos_ += 4;
    return value;
  }

  // After "\u": "{" hex digits "}" or four hex digits, a surrogate pair joined.
  std::optional<char32_t> unicode_escape() {
    if (peek() == '{') {
      ++pos_;
      std::uint32_t value = 0;
      std::size_t digits = 0;
      while (!at_end() && is_hex_digit(peek())) {
        value = value * 16 + hex_value(peek());
        if (value > 0x10FFFF) {
          fail("invalid unicode escape");
          return std::nullopt;
        }
        ++digits;
        ++pos_;
      }
      if (digits == 0 || at_end() || peek() != '}') {
        fail("invalid unicode escape");
        return std::nullopt;
      }
      ++pos_;
      return static_cast<char32_t>(value);
    }
    std::optional<std::uint32_t> unit = four_hex_digits();
    if (!unit) {
      fail("invalid unicode escape");
      return std::nullopt;
    }
    if (*unit >= 0xD800 && *unit <= 0xDBFF && peek() == '\\' && peek(1) == 'u') {
      const std::size_t saved = pos_;
      pos_ += 2;
      std::optional<std::uint32_t> trail = four_hex_digits();
      if (trail && *trail >= 0xDC00 && *trail <= 0xDFFF) {
        return static_cast<char32_t>(0x10000 + ((*unit - 0xD800) << 10) + (*trail - 0xDC00));
      }
      // If the second escape is not a trail surrogate, parsing resumes at it, and the lone lead
      // surrogate is returned by itself.
      pos_ = saved;
    }
    return static_cast<char32_t>(*unit);
  }

  // Classes with the "v" flag: a union, an intersection ("&&") or a
  // subtraction ("--") of operands, operands being nested classes, class
  // escapes and characters; only a union may hold ranges.
  std::optional<std::string> character_class() {
    // Returns the PCRE2 expression for one class, whether a plain union or a set operation, after
    // consuming up to and including "]".
    if (!enter()) return std::nullopt;
    ++pos_;  // "["
    bool negated = false;
    if (peek() == '^') {
      negated = true;
      ++pos_;
    }
    std::string items;
    std::vector<std::string> others;
    // Item texts are concatenated into one bracket, and whole expressions become separate
    // alternatives.
    auto add = [&items, &others](Member&& member) {
      if (member.is_item) {
        items += member.text;
      } else {
        others.push_back(std::move(member.text));
      }
    };
    std::optional<std::string> result;
    if (!at_end() && peek() == ']') {
      result = union_expression(items, others, negated);
    } else {
      bool was_range = false;
      std::optional<Member> first = class_operand(true, was_range);
      if (!first) return std::nullopt;
      // An operator right after the first operand makes the whole class a set operation. Ranges
      // may appear only in unions.
      if (starts_operator('&') || starts_operator('-')) {
        if (was_range) {
          fail("a range cannot be a set operand");
          return std::nullopt;
        }
        result = set_operation(std::move(*first), negated);
        if (!result) return std::nullopt;
      } else {
        add(std::move(*first));
        // A union may not switch to an operator later, so "[ab&&c]" is refused.
        while (!at_end() && peek() != ']') {
          if (starts_operator('&') || starts_operator('-')) {
            fail("set operators cannot follow a union");
            return std::nullopt;
          }
          std::optional<Member> member = class_operand(true, was_range);
          if (!member) return std::nullopt;
          add(std::move(*member));
        }
        result = union_expression(items, others, negated);
      }
    }
    // Reached when input ends before "]".
    if (at_end()) {
      fail("unterminated character class");
      return std::nullopt;
    }
    ++pos_;  // "]"
    leave();
    return result;
  }

  // An operator is the same character doubled, as in "&&" or "--".
  [[nodiscard]] bool starts_operator(char32_t c) const { return peek() == c && peek(1) == c; }

  // Intersection puts all but the last operand in lookaheads and lets the last consume: "[\w&&\d]"
  // gives "(?:(?=[A-Za-z0-9_])[0-9])". Subtraction puts later operands in negative lookaheads
  // before the first: "[\w--\d]" gives "(?:(?![0-9])[A-Za-z0-9_])".
  std::optional<std::string> set_operation(Member first, bool negated) {
    const char32_t op = peek();
    std::vector<std::string> operands{member_expression(first)};
    while (starts_operator(op)) {
      pos_ += 2;
      // A third '&' after "&&" is refused.
      if (op == '&' && peek() == '&') {
        fail("invalid set operation");
        return std::nullopt;
      }
      bool was_range = false;
      std::optional<Member> operand = class_operand(false, was_range);
      if (!operand) return std::nullopt;
      operands.push_back(member_expression(*operand));
    }
    // Mixing operators, as in "[a&&b--c]", stops the loop and lands here.
    if (!at_end() && peek() != ']') {
      fail("invalid set operation");
      return std::nullopt;
    }
    std::string expression = "(?:";
    if (op == '&') {
      for (std::size_t i = 0; i + 1 < operands.size(); ++i) expression += "(?=" + operands[i] + ")";
      expression += operands.back();
    } else {
      for (std::size_t i = 1; i < operands.size(); ++i) expression += "(?!" + operands[i] + ")";
      expression += operands.front();
    }
    expression += ")";
    return negated ? negate(expression) : expression;
  }

  // One operand, or (when `allow_range`) a range "a-b".
  std::optional<Member> class_operand(bool allow_range, bool& was_range) {
    // Reads one class operand, which is a nested class, a class escape, "\q{...}", a character, or
    // (when allowed) a range of two characters.
    was_range = false;
    if (at_end()) {
      fail("unterminated character class");
      return std::nullopt;
    }
    // A nested class is a complete expression, never bracket items.
    if (peek() == '[') {
      std::optional<std::string> nested = character_class();
      if (!nested) return std::nullopt;
      return Member{false, std::move(*nested)};
    }
    if (peek() == '\\') {
      const char32_t kind = peek(1);
      if (kind == 'd' || kind == 'D' || kind == 'w' || kind == 'W' || kind == 's' || kind == 'S' ||
          kind == 'p' || kind == 'P') {
        ++pos_;
        return class_escape();
      }
      if (kind == 'q') return string_disjunction();
    }
    std::optional<char32_t> low = class_set_character();
    if (!low) return std::nullopt;
    // "--" is subtraction, not a range, so a range needs a single '-'.
    if (allow_range && peek() == '-' && peek(1) != '-') {
      ++pos_;
      // A range cannot end in a class or a class escape, so "[a-\d]" is refused.
      if (at_end() || peek() == '[' || (peek() == '\\' && is_one_of(peek(1), U"dDwWsSpPq"))) {
        fail("invalid character class range");
        return std::nullopt;
      }
      std::optional<char32_t> high = class_set_character();
      if (!high) return std::nullopt;
      if (*high < *low) {
        fail("range out of order in character class");
        return std::nullopt;
      }
      was_range = true;
      // "[a-z]" gives the items "\x{61}-\x{7A}".
      return Member{true, range_items(*low, *high)};
    }
    return Member{true, range_items(*low, *low)};
  }

  // "\q{a|b|c}": only single code points are supported; strings would make
  // the class match more than one code point.
  std::optional<Member> string_disjunction() {
    // "\q{a|b}" gives the items for 'a' and 'b'. "\q{ab}" and "\q{}" fail because an alternative
    // does not hold exactly one character.
    pos_ += 2;  // "\q"
    if (peek() != '{') {
      fail("invalid escape");
      return std::nullopt;
    }
    ++pos_;
    std::string items;
    std::size_t length = 0;
    while (true) {
      if (at_end()) {
        fail("unterminated class string disjunction");
        return std::nullopt;
      }
      const char32_t c = peek();
      if (c == '}' || c == '|') {
        if (length != 1) {
          fail("class strings of other than one character are not supported");
          return std::nullopt;
        }
        length = 0;
        ++pos_;
        if (c == '}') break;
        continue;
      }
      std::optional<char32_t> character;
      if (c == '\\') {
        ++pos_;
        if (at_end()) {
          fail("\\ at end of pattern");
          return std::nullopt;
        }
        character = character_escape(true);
      } else if (is_one_of(c, kClassSetSyntaxCharacters)) {
        fail("invalid character in class string");
        return std::nullopt;
      } else {
        character = c;
        ++pos_;
      }
      if (!character) return std::nullopt;
      items += range_items(*character, *character);
      ++length;
    }
    return Member{true, std::move(items)};
  }

  // Escapes are decoded with class rules. Unescaped class syntax characters, and doubled
  // punctuators such as "!!", are refused.
  std::optional<char32_t> class_set_character() {
    const char32_t c = peek();
    if (c == '\\') {
      ++pos_;
      if (at_end()) {
        fail("\\ at end of pattern");
        return std::nullopt;
      }
      return character_escape(true);
    }
    if (is_one_of(c, kClassSetSyntaxCharacters)) {
      fail("character must be escaped in a class");
      return std::nullopt;
    }
    if (peek(1) == c && is_one_of(c, kClassSetDoublePunctuators)) {
      fail("reserved double punctuator in a class");
      return std::nullopt;
    }
    ++pos_;
    return c;
  }

  std::u32string_view p_;
  std::vector<std::u32string> groups_;
  // A code-point index into p_.
  std::size_t pos_ = 0;
  std::size_t depth_ = 0;
  // Numbers the next g group; it must stay in step with the order of groups_.
  std::size_t capturing_groups_ = 0;
  // Numbers the h helper groups, which are kept separate from the g groups.
  std::size_t helper_groups_ = 0;
  std::string out_;
  // Holds the first failure only.
  std::optional<Error> error_;
};

}  // namespace

std::expected<Translation, Error> translate_ecmascript(std::string_view pattern) {
  // code_points lives until run returns, which keeps the Translator's view valid.
  std::optional<std::u32string> code_points = decode_utf8(pattern);
  if (!code_points) return std::unexpected(Error{"invalid regular expression: not UTF-8"});
  return Translator(*code_points).run();
}

// Uses the same rough pre-scan, without checking syntax. Input that is not UTF-8 counts as zero
// groups.
std::size_t count_capturing_groups(std::string_view pattern) {
  std::optional<std::u32string> code_points = decode_utf8(pattern);
  if (!code_points) return 0;
  return capturing_groups(*code_points).size();
}

}  // namespace pexo::regex
