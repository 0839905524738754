/*
 * Builds an anchored ECMAScript regular expression from a PartList. Fixed text is escaped, and
 * each group part adds exactly one capturing group and appends its name to names, so capture n
 * belongs to names[n-1]. Prefix and suffix go inside a non-capturing wrapper so that an optional
 * group drops them along with its value.
 */
#include "urlpattern/regexp_generator.hpp"

namespace pexo::urlpattern {

std::string segment_wildcard_regexp(const PatternOptions& options) {
  // Example: hostname options give "[^\.]+?", pathname options "[^\/]+?".
  return "[^" + escape_regexp_string(options.delimiter_code_point) + "]+?";
}

std::string escape_regexp_string(std::string_view input) {
  std::string result;
  result.reserve(input.size());
  for (const char c : input) {
    if (std::string_view(".+*?^${}()[]|/\\").find(c) != std::string_view::npos) result += '\\';
    result += c;
  }
  return result;
}

RegularExpression generate_regular_expression(const PartList& parts,
                                              const PatternOptions& options) {
  // The "^" here and the "$" at the end make the whole component text match or fail.
  RegularExpression out{"^", {}};
  std::string& result = out.source;
  for (const Part& part : parts) {
    if (part.type == PartType::FixedText) {
      if (part.modifier == Modifier::None) {
        result += escape_regexp_string(part.value);
      } else {
        // (?:<fixed text>)<modifier>
        result += "(?:" + escape_regexp_string(part.value) + ")";
        result += modifier_string(part.modifier);
      }
      continue;
    }
    out.names.push_back(part.name);
    std::string regexp_value = part.value;
    if (part.type == PartType::SegmentWildcard) {
      regexp_value = segment_wildcard_regexp(options);
    } else if (part.type == PartType::FullWildcard) {
      regexp_value = kFullWildcardRegexpValue;
    }
    const bool repeating =
        part.modifier == Modifier::ZeroOrMore || part.modifier == Modifier::OneOrMore;
    if (part.prefix.empty() && part.suffix.empty()) {
      if (!repeating) {
        // (<regexp value>)<modifier>
        result += "(" + regexp_value + ")";
        result += modifier_string(part.modifier);
      } else {
        // ((?:<regexp value>)<modifier>)
        result += "((?:" + regexp_value + ")";
        result += modifier_string(part.modifier);
        result += ")";
      }
      continue;
    }
    const std::string prefix = escape_regexp_string(part.prefix);
    const std::string suffix = escape_regexp_string(part.suffix);
    if (!repeating) {
      // (?:<prefix>(<regexp value>)<suffix>)<modifier>
      result += "(?:" + prefix + "(" + regexp_value + ")" + suffix + ")";
      result += modifier_string(part.modifier);
      continue;
    }
    // (?:<prefix>((?:<regexp value>)(?:<suffix><prefix>(?:<regexp value>))*)<suffix>)?
    result += "(?:" + prefix + "((?:" + regexp_value + ")(?:" + suffix + prefix +
              "(?:" + regexp_value + "))*)" + suffix + ")";
    if (part.modifier == Modifier::ZeroOrMore) result += "?";
  }
  result += "$";
  return out;
}

}  // namespace pexo::urlpattern
