#include "urlpattern/component.hpp"

#include "regex/ecmascript_translator.hpp"
#include "urlpattern/pattern_string_generator.hpp"
#include "urlpattern/regexp_generator.hpp"
#include "urlpattern/utf8.hpp"

namespace pexo::urlpattern {
namespace {

char ascii_lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

// Whether the input is ASCII without CR or LF: then "." matches each of its
// characters, and ASCII case folding is all of Unicode's for it.
bool is_plain_ascii(std::string_view input) noexcept {
  for (const char c : input) {
    if (static_cast<unsigned char>(c) >= 0x80 || c == '\n' || c == '\r') return false;
  }
  return true;
}

}  // namespace

bool Component::matches(std::string_view input) const noexcept {
  switch (matcher) {
    case Matcher::FixedText:
      if (!ignore_case) return input == fixed_text;
      if (is_plain_ascii(input)) return equal_ignoring_ascii_case(input, fixed_text);
      break;
    case Matcher::FullWildcard:
      if (is_plain_ascii(input)) return true;
      break;
    case Matcher::Engine:
      break;
  }
  const regex::Regex* expression = engine();
  return expression != nullptr && expression->matches(input);
}

std::optional<ComponentResult> Component::exec(std::string_view input) const {
  ComponentResult result{std::string(input), {}};
  if (matcher != Matcher::Engine && is_plain_ascii(input)) {
    if (!matches(input)) return std::nullopt;
    if (matcher == Matcher::FullWildcard) result.groups.emplace_back(group_names[0], result.input);
    return result;
  }
  const regex::Regex* expression = engine();
  if (expression == nullptr) return std::nullopt;
  std::optional<std::vector<regex::Capture>> captures = expression->exec(input);
  if (!captures) return std::nullopt;
  for (std::size_t i = 0; i < group_names.size(); ++i) {
    const std::size_t capture = group_captures[i];
    std::optional<std::string> value;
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
    if (part.type == PartType::Regexp) component.has_regexp_groups = true;
    if (part.type == PartType::FixedText) continue;
    component.group_captures.push_back(capture);
    capture += 1;
    if (part.type == PartType::Regexp) capture += regex::count_capturing_groups(part.value);
  }

  const bool lone_part = parts->size() == 1 && parts->front().modifier == Modifier::None;
  if (parts->empty() || (lone_part && parts->front().type == PartType::FixedText)) {
    component.fixed_text = parts->empty() ? std::string() : parts->front().value;
    // Ignoring case, the comparison folds ASCII only.
    if (!options.ignore_case || is_ascii(component.fixed_text)) {
      component.matcher = Matcher::FixedText;
    }
  } else if (lone_part && parts->front().type == PartType::FullWildcard &&
             parts->front().prefix.empty() && parts->front().suffix.empty()) {
    component.matcher = Matcher::FullWildcard;
  }

  const regex::Flags flags{.ignore_case = options.ignore_case};
  if (component.matcher != Matcher::Engine) {
    // An escaped text or "(.*)": nothing the page wrote reaches the engine,
    // so it cannot fail to compile, and most inputs never need it.
    component.regular_expression = LazyRegex(std::move(generated.source), flags);
    return component;
  }
  std::expected<regex::Regex, regex::Error> compiled =
      regex::Regex::compile(generated.source, flags);
  if (!compiled) {
    return std::unexpected(
        Error{"invalid pattern \"" + std::string(input) + "\": " + compiled.error().message});
  }
  component.regular_expression = LazyRegex(std::move(*compiled));
  return component;
}

}  // namespace pexo::urlpattern
