// Compiles the input's first line as a URL pattern (constructor string; the
// third line, if any, is its base URL) and matches the second line against it.
// Nothing may crash or hang, and:
// - the parsed-URL test agrees with the text test and with exec;
// - the normalised component patterns compile again to themselves;
// - the first line as one component: an expression left to compile on first
//   use does compile, and the engine-free matchers agree with it on the second
//   line taken as raw bytes (which need not be UTF-8).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "regex/regex.hpp"
#include "url/url.hpp"
#include "urlpattern/canonicalization.hpp"
#include "urlpattern/component.hpp"
#include "urlpattern/urlpattern.hpp"
#include "urlpattern/utf8.hpp"

namespace {

using pexo::urlpattern::Init;
using pexo::urlpattern::Input;
using pexo::urlpattern::UrlPattern;

std::string_view line(std::string_view& rest) {
  const std::size_t cut = rest.find('\n');
  const std::string_view head = rest.substr(0, cut);
  rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
  return head;
}

Init components_of(const UrlPattern& pattern) {
  Init init;
  init.protocol = std::string(pattern.protocol());
  init.username = std::string(pattern.username());
  init.password = std::string(pattern.password());
  init.hostname = std::string(pattern.hostname());
  init.port = std::string(pattern.port());
  init.pathname = std::string(pattern.pathname());
  init.search = std::string(pattern.search());
  init.hash = std::string(pattern.hash());
  return init;
}

// The init form drops one trailing ":" from the protocol and one leading "?"
// and "#" from the search and hash, so these are added for the round trip.
Init as_init(const UrlPattern& pattern) {
  Init init = components_of(pattern);
  *init.protocol += ':';
  init.search = "?" + *init.search;
  init.hash = "#" + *init.hash;
  return init;
}

std::expected<std::string, pexo::urlpattern::Error> unchanged(std::string_view text) {
  return std::string(text);
}

void check_component(std::string_view pattern_text, std::string_view input) {
  using pexo::urlpattern::Component;
  using pexo::urlpattern::Matcher;
  const std::string pattern = pexo::urlpattern::to_scalar_values(pattern_text);
  for (pexo::urlpattern::PatternOptions options :
       {pexo::urlpattern::default_options(), pexo::urlpattern::pathname_options()}) {
    for (const bool ignore_case : {false, true}) {
      options.ignore_case = ignore_case;
      std::expected<Component, pexo::urlpattern::Error> component =
          pexo::urlpattern::compile_component(pattern, unchanged, options);
      if (!component) continue;
      const bool matched = component->matches(input);
      std::optional<pexo::urlpattern::ComponentResult> result = component->exec(input);
      const pexo::regex::Regex* engine = component->engine();
      if (engine == nullptr) std::abort();
      if (component->matcher == Matcher::Engine) continue;
      const bool expected = engine->matches(input);
      if (matched != expected || result.has_value() != expected) std::abort();
      if (result && component->matcher == Matcher::FullWildcard &&
          result->groups.at(0).second != std::string(input)) {
        std::abort();
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  const std::string_view pattern_text = line(rest);
  const std::string_view url_text = line(rest);
  const std::string_view base_text = line(rest);
  const std::optional<std::string_view> base =
      base_text.empty() ? std::nullopt : std::optional<std::string_view>(base_text);

  check_component(pattern_text, url_text);

  for (const bool ignore_case : {false, true}) {
    std::expected<UrlPattern, pexo::urlpattern::Error> pattern =
        UrlPattern::parse(pattern_text, base, {.ignore_case = ignore_case});
    if (!pattern) {
      if (pattern.error().message.empty()) std::abort();
      continue;
    }

    std::expected<bool, pexo::urlpattern::Error> by_text =
        pattern->test(Input(std::string(url_text)));
    if (!by_text) std::abort();  // only an init with a base URL is an error
    if (std::expected<pexo::url::Url, pexo::url::ParseError> url =
            pexo::url::Url::parse(url_text)) {
      const bool by_url = pattern->test(*url);
      if (by_url != *by_text || pattern->exec(*url).has_value() != by_url) std::abort();
    } else if (*by_text) {
      std::abort();
    }

    std::expected<UrlPattern, pexo::urlpattern::Error> again =
        UrlPattern::parse(as_init(*pattern), {.ignore_case = ignore_case});
    if (!again) std::abort();
    Init expected = components_of(*pattern);
    // A port written as "080" is compared with the protocol's default before
    // it is canonicalised to "80", so only the second pass drops it.
    if (pexo::urlpattern::default_port(pattern->protocol()) == pattern->port()) {
      expected.port = "";
    }
    if (components_of(*again) != expected) std::abort();
  }
  return 0;
}
