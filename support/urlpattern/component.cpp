/*
 * Decides whether a text matches one compiled URL pattern component, and builds that component
 * from its pattern string. compile_component parses the pattern into parts and generates both a
 * regular expression source and a normalised pattern string. It records, for each named group, the
 * number of its outer capture. When the parts are a lone fixed text or a lone bare wildcard, it
 * picks a matcher that needs no engine. The expression is compiled up front only when it holds
 * groups of its own or is long; otherwise compiling waits for the first call to engine(). matches
 * and exec try the engine-free matcher first, fall back to the engine, and treat a null engine as
 * no match.
 */
#include "urlpattern/component.hpp"

#include "regex/ecmascript_translator.hpp"
#include "urlpattern/pattern_string_generator.hpp"
#include "urlpattern/regexp_generator.hpp"
#include "urlpattern/utf8.hpp"

namespace pexo::urlpattern {
namespace {

// Only 'A' to 'Z' change; every other byte, including each byte of a multibyte UTF-8 sequence, is
// returned as is.
char ascii_lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Compares byte by byte after ASCII folding, so "Ab" equals "aB", while "ab" against "ABC" returns
// false on length alone.
bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

// Whether "(.*)" matches the whole input: "." takes any code point but the
// ECMAScript line terminators, and the engine matches no invalid UTF-8.
bool dot_matches_each(std::string_view input) noexcept {
  std::size_t offset = 0;
  while (offset < input.size()) {
    const auto byte = static_cast<unsigned char>(input[offset]);
    // An ASCII byte is a whole code point, so only LF and CR need rejecting here.
    if (byte < 0x80) {
      if (byte == '\n' || byte == '\r') return false;
      ++offset;
      continue;
    }
    const DecodedCodePoint decoded = decode_code_point(input, offset);
    // A valid sequence from a non-ASCII byte is at least two bytes long.
    if (decoded.length == 1) return false;
    // These are the two non-ASCII ECMAScript line terminators, each three bytes in UTF-8.
    if (decoded.code_point == U'\u2028' || decoded.code_point == U'\u2029') return false;
    offset += decoded.length;
  }
  return true;
}

}  // namespace

bool Component::matches(std::string_view input) const noexcept {
  switch (matcher) {
    case Matcher::FixedText:
      // Byte equality with a valid UTF-8 text is the expression's answer.
      if (!ignore_case) return input == fixed_text;
      // Between ASCII texts the engine folds ASCII letters only.
      if (is_ascii(input)) return equal_ignoring_ascii_case(input, fixed_text);
      // Ignoring case with a non-ASCII input leaves the answer to the engine below.
      break;
    case Matcher::FullWildcard:
      return dot_matches_each(input);
    case Matcher::Engine:
      break;
  }
  // Reached by the Engine matcher and by a case-insensitive fixed text given non-ASCII input.
  const regex::Regex* expression = engine();
  return expression != nullptr && expression->matches(input);
}

std::optional<ComponentResult> Component::exec(std::string_view input) const {
  // This condition covers exactly the cases matches answers without the engine, so the call below
  // never compiles the expression.
  if (matcher == Matcher::FullWildcard || (matcher == Matcher::FixedText && !ignore_case) ||
      (matcher == Matcher::FixedText && is_ascii(input))) {
    if (!matches(input)) return std::nullopt;
    ComponentResult result{std::string(input), {}};
    // The lone group takes the whole input; a fixed text has no group.
    if (matcher == Matcher::FullWildcard) result.groups.emplace_back(group_names[0], result.input);
    return result;
  }
  const regex::Regex* expression = engine();
  if (expression == nullptr) return std::nullopt;
  std::optional<std::vector<regex::Capture>> captures = expression->exec(input);
  if (!captures) return std::nullopt;
  ComponentResult result{std::string(input), {}};
  // Capture numbers start at 1, while the captures vector is read at capture - 1. For parts
  // ":id(\d(\d))" then ":x", group_captures is {1, 3}, so "x" reads element 2.
  for (std::size_t i = 0; i < group_names.size(); ++i) {
    const std::size_t capture = group_captures[i];
    std::optional<std::string> value;
    // A number past the end of the vector, or a group that took no part in the match, leaves the
    // value absent.
    if (capture <= captures->size() && (*captures)[capture - 1]) {
      value = std::string(*(*captures)[capture - 1]);
    }
    result.groups.emplace_back(group_names[i], std::move(value));
  }
  return result;
}

std::expected<Component, Error> compile_component(std::string_view input, EncodingCallback encode,
                                                  const PatternOptions& options) {
  std::expected<PartList, Error> parts = parse_pattern_string(input, options, encode);
  // A parse error is passed on unchanged.
  if (!parts) return std::unexpected(parts.error());
  RegularExpression generated = generate_regular_expression(*parts, options);

  Component component;
  component.pattern_string = generate_pattern_string(*parts, options);
  component.group_names = std::move(generated.names);
  component.ignore_case = options.ignore_case;

  // Groups inside a part's own expression are numbered too; each name maps to
  // its part's outer group.
  std::size_t capture = 1;
  for (const Part& part : *parts) {
    // Set for any Regexp part, fixed text or not; it forces compiling up front below.
    if (part.type == PartType::Regexp) component.has_regexp_groups = true;
    if (part.type == PartType::FixedText) continue;
    component.group_captures.push_back(capture);
    capture += 1;
    // Skips the part's inner groups so the next part's number lands on its own outer group.
    if (part.type == PartType::Regexp) capture += regex::count_capturing_groups(part.value);
  }

  // A single part that carries a modifier is left to the engine.
  const bool lone_part = parts->size() == 1 && parts->front().modifier == Modifier::None;
  // No parts means an empty pattern, matched as the fixed text "" that only an empty input equals.
  if (parts->empty() || (lone_part && parts->front().type == PartType::FixedText)) {
    component.fixed_text = parts->empty() ? std::string() : parts->front().value;
    // Ignoring case, the comparison folds ASCII only.
    if (!options.ignore_case || is_ascii(component.fixed_text)) {
      component.matcher = Matcher::FixedText;
    }
  } else if (lone_part && parts->front().type == PartType::FullWildcard &&
             parts->front().prefix.empty() && parts->front().suffix.empty()) {
    // Any prefix or suffix around the wildcard would have to be matched too, so only a bare one
    // takes this path.
    component.matcher = Matcher::FullWildcard;
  }

  const regex::Flags flags{.ignore_case = options.ignore_case};
  // Short expressions without their own groups cannot fail to compile, so compiling waits for
  // first use.
  if (!component.has_regexp_groups && generated.source.size() <= kDeferredSourceLimit) {
    component.regular_expression = LazyRegex(std::move(generated.source), flags);
    return component;
  }
  std::expected<regex::Regex, regex::Error> compiled =
      regex::Regex::compile(generated.source, flags);
  if (!compiled) {
    // The message names the whole pattern text, followed by the engine's own error message.
    return std::unexpected(
        Error{"invalid pattern \"" + std::string(input) + "\": " + compiled.error().message});
  }
  component.regular_expression =
      LazyRegex(std::move(generated.source), flags, std::move(*compiled));
  return component;
}

}  // namespace pexo::urlpattern
