// Compiles the input's first line as a URL pattern (constructor string; the
// third line, if any, is its base URL) and matches the second line against it.
// Nothing may crash or hang, and:
// - the parsed-URL test agrees with the text test and with exec;
// - the normalised component patterns compile again to themselves.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "url/url.hpp"
#include "urlpattern/urlpattern.hpp"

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  const std::string_view pattern_text = line(rest);
  const std::string_view url_text = line(rest);
  const std::string_view base_text = line(rest);
  const std::optional<std::string_view> base =
      base_text.empty() ? std::nullopt : std::optional<std::string_view>(base_text);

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
    if (!again || components_of(*again) != components_of(*pattern)) std::abort();
  }
  return 0;
}
