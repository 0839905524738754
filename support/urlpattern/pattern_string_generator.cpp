/*
 * Rebuilds a pattern string from a PartList, the reverse of the pattern parser. Fixed text is
 * escaped; each group is written as prefix, ":name", regexp or "*", suffix and modifier. Braces
 * are added whenever reading the output back would attach different text to the group, which is
 * why each part is checked against its previous and next neighbours.
 */
#include "urlpattern/pattern_string_generator.hpp"

#include "urlpattern/name_code_point.hpp"
#include "urlpattern/regexp_generator.hpp"
#include "urlpattern/utf8.hpp"

namespace pexo::urlpattern {
namespace {

bool is_ascii_digit(char c) {
  return c >= '0' && c <= '9';
}

// Whether the text's first code point could continue a group name.
bool starts_with_name_code_point(std::string_view text) {
  if (text.empty()) return false;
  // Only the first code point is decoded, and it is tested as a non-first name code point because
  // it would follow ":name".
  return is_valid_name_code_point(decode_code_point(text, 0).code_point, false);
}

}  // namespace

std::string escape_pattern_string(std::string_view input) {
  std::string result;
  result.reserve(input.size());
  for (const char c : input) {
    // Works byte by byte; UTF-8 lead and continuation bytes are all 0x80 or above, so they never
    // match this ASCII set.
    if (std::string_view("+*?:{}()\\").find(c) != std::string_view::npos) result += '\\';
    result += c;
  }
  return result;
}

std::string generate_pattern_string(const PartList& parts, const PatternOptions& options) {
  std::string result;
  for (std::size_t index = 0; index < parts.size(); ++index) {
    const Part& part = parts[index];
    const Part* previous_part = index > 0 ? &parts[index - 1] : nullptr;
    const Part* next_part = index + 1 < parts.size() ? &parts[index + 1] : nullptr;
    if (part.type == PartType::FixedText) {
      if (part.modifier == Modifier::None) {
        result += escape_pattern_string(part.value);
        continue;
      }
      result += "{" + escape_pattern_string(part.value) + "}";
      result += modifier_string(part.modifier);
      continue;
    }
    // Automatic names are decimal counters, so a leading digit marks a name that is not written
    // out.
    const bool custom_name = !is_ascii_digit(part.name.front());
    // Outside braces the parser takes only the prefix code point as a prefix and never a suffix,
    // so anything else needs braces.
    bool needs_grouping =
        !part.suffix.empty() || (!part.prefix.empty() && part.prefix != options.prefix_code_point);
    if (!needs_grouping && custom_name && part.type == PartType::SegmentWildcard &&
        part.modifier == Modifier::None && next_part != nullptr && next_part->prefix.empty() &&
        next_part->suffix.empty()) {
      // ":foo" followed by text or an automatic name would read as a longer name.
      if (next_part->type == PartType::FixedText) {
        // Example: ":id" followed by fixed "x" becomes "{:id}x", since ":idx" would read as one
        // longer name.
        needs_grouping = starts_with_name_code_point(next_part->value);
      } else {
        // Example: an unnamed "(\d+)" right after ":id" would read as id's own regexp, so ":id" is
        // braced.
        needs_grouping = is_ascii_digit(next_part->name.front());
      }
    }
    // Example under pathname options: fixed "a/" then ":id" without a prefix would print "a/:id",
    // which reparses with "/" as the prefix; "a/{:id}" keeps it apart.
    if (!needs_grouping && part.prefix.empty() && previous_part != nullptr &&
        previous_part->type == PartType::FixedText && !previous_part->value.empty() &&
        !options.prefix_code_point.empty() &&
        previous_part->value.back() == options.prefix_code_point.front()) {
      // The previous text's last character would otherwise become this part's prefix.
      needs_grouping = true;
    }
    if (needs_grouping) result += "{";
    result += escape_pattern_string(part.prefix);
    if (custom_name) result += ":" + part.name;
    if (part.type == PartType::Regexp) {
      result += "(" + part.value + ")";
    } else if (part.type == PartType::SegmentWildcard && !custom_name) {
      // Without a ":name" an unnamed segment wildcard can only be written as its regexp, e.g.
      // "([^\/]+?)" under pathname options.
      result += "(" + segment_wildcard_regexp(options) + ")";
    } else if (part.type == PartType::FullWildcard) {
      // "*" is written only where the parser would read it as a full wildcard and not as a
      // modifier of the previous group; otherwise "(.*)" is written.
      if (!custom_name &&
          (previous_part == nullptr || previous_part->type == PartType::FixedText ||
           previous_part->modifier != Modifier::None || needs_grouping || !part.prefix.empty())) {
        result += "*";
      } else {
        result += "(" + std::string(kFullWildcardRegexpValue) + ")";
      }
    }
    // A suffix starting with a name character would lengthen the name, so a backslash makes it an
    // escaped character: "{:id\x}".
    if (part.type == PartType::SegmentWildcard && custom_name &&
        starts_with_name_code_point(part.suffix)) {
      result += '\\';
    }
    result += escape_pattern_string(part.suffix);
    if (needs_grouping) result += "}";
    result += modifier_string(part.modifier);
  }
  return result;
}

}  // namespace pexo::urlpattern
