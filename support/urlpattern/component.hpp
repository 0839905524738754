// One compiled component of a URL pattern: pattern string, matcher and group names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "urlpattern/error.hpp"
#include "urlpattern/lazy_regex.hpp"
#include "urlpattern/part.hpp"
#include "urlpattern/pattern_parser.hpp"
#include "urlpattern/urlpattern.hpp"

namespace pexo::urlpattern {

// How a component is matched: the two shapes that need no regular
// expression engine, or the engine.
enum class Matcher : std::uint8_t {
  FixedText,     // the whole input equals one text (ASCII case folding when ignoring case)
  FullWildcard,  // one "*" group: any UTF-8 text without a line terminator
  Engine,
};

// Expressions at most this long that hold no group of the page's own are
// compiled on their first use: made only of escaped text and the wildcards'
// own expressions, they cannot fail to compile, and stay far below the
// engine's size limit (the densest shape, a run of "*?", reaches it only past
// 3,500 bytes). Longer ones are compiled with the component, so that one too
// large for the engine is still an error of the pattern.
inline constexpr std::size_t kDeferredSourceLimit = 1024;

struct Component {
  std::string pattern_string;
  // Compiled with the component when it holds a group with its own
  // expression (or is long); otherwise when a match first needs the engine,
  // which for a fixed text means a non-ASCII input while ignoring case, and
  // for a lone "*" never.
  LazyRegex regular_expression;
  std::vector<std::string> group_names;
  std::vector<std::size_t> group_captures;  // the capture number of each named group
  bool has_regexp_groups = false;
  Matcher matcher = Matcher::Engine;
  std::string fixed_text;
  bool ignore_case = false;

  // Whether the component matches `input`; allocates nothing for the
  // engine-free matchers.
  [[nodiscard]] bool matches(std::string_view input) const noexcept;
  [[nodiscard]] std::optional<ComponentResult> exec(std::string_view input) const;

  // The component's regular expression, compiled on first use if it was not
  // already; null only when compiling it failed for want of memory.
  [[nodiscard]] const regex::Regex* engine() const noexcept { return regular_expression.get(); }
};

// The standard's "compile a component". `input` must be valid UTF-8.
[[nodiscard]] std::expected<Component, Error> compile_component(std::string_view input,
                                                                EncodingCallback encode,
                                                                const PatternOptions& options);

}  // namespace pexo::urlpattern
