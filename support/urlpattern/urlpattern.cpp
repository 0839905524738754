/*
 * Builds URL patterns and matches URLs against them. create turns a constructor string or an init
 * into eight compiled components kept in a State. Each component has its own encoding callback and
 * options, and the pathname's depend on whether the compiled protocol matches a special scheme, so
 * the protocol is compiled first. exec and test split a URL or an init into eight component texts
 * and match each; one failing component means no match. Bad patterns give an Error, while a URL or
 * init that fails to parse or canonicalise simply does not match.
 */
#include "urlpattern/urlpattern.hpp"

#include <array>

#include "urlpattern/canonicalization.hpp"
#include "urlpattern/component.hpp"
#include "urlpattern/constructor_string_parser.hpp"
#include "urlpattern/init_processing.hpp"
#include "urlpattern/utf8.hpp"

namespace pexo::urlpattern {

// One compiled component per URL component, filled in by create.
struct UrlPattern::State {
  Component protocol;
  Component username;
  Component password;
  Component hostname;
  Component port;
  Component pathname;
  Component search;
  Component hash;
};

namespace {

// protocol_component_matches_a_special_scheme asks whether the compiled protocol pattern matches
// any of these names, so "*" or "http{s}?" counts as special.
constexpr std::array<std::string_view, 6> kSpecialSchemes = {"ftp",   "file", "http",
                                                             "https", "ws",   "wss"};

bool protocol_component_matches_a_special_scheme(const Component& protocol) {
  for (std::string_view scheme : kSpecialSchemes) {
    if (protocol.matches(scheme)) return true;
  }
  return false;
}

// True for "[" as the first character, or after a "{" or an escaping backslash; a lone "[" is
// rejected by the length check.
bool hostname_pattern_is_an_ipv6_address(std::string_view input) {
  if (input.size() < 2) return false;
  if (input[0] == '[') return true;
  return (input[0] == '{' || input[0] == '\\') && input[1] == '[';
}

// Texts reach the algorithms as scalar values, as the standard's USVStrings do.
Init init_of_scalar_values(const Init& init) {
  // Fields left unset stay unset; only present ones are converted.
  Init out = init;
  for (std::optional<std::string>* field :
       {&out.protocol, &out.username, &out.password, &out.hostname, &out.port, &out.pathname,
        &out.search, &out.hash, &out.base_url}) {
    if (*field) **field = to_scalar_values(**field);
  }
  return out;
}

// Strips at most one leading character: "?a=1" becomes "a=1", and "" stays "".
std::string_view without_leading(std::string_view value, char c) {
  if (!value.empty() && value.front() == c) value.remove_prefix(1);
  return value;
}

// Used as the constructor string parser's callback: the candidate protocol text is compiled with
// default options, and a compile failure becomes an error.
std::expected<bool, Error> protocol_is_special(std::string_view protocol) {
  std::expected<Component, Error> component =
      compile_component(protocol, canonicalize_protocol, default_options());
  if (!component) return std::unexpected(Error{"protocol component: " + component.error().message});
  return protocol_component_matches_a_special_scheme(*component);
}

// Returns false after setting error, so create can chain calls with "||" and stop at the first
// failing component.
bool compile_into(Component& target, std::string_view name, std::string_view input,
                  EncodingCallback encode, const PatternOptions& options,
                  std::optional<Error>& error) {
  std::expected<Component, Error> component = compile_component(input, encode, options);
  if (!component) {
    error = Error{std::string(name) + " component: " + component.error().message};
    return false;
  }
  target = std::move(*component);
  return true;
}

// The eight component texts a URL or an init is matched with.
struct Components {
  std::string_view protocol, username, password, hostname, port, pathname, search, hash;
};

// Search and hash lose a leading "?" or "#" if present, since patterns for those components do not
// include it.
Components components_of(const url::Url& url) noexcept {
  return {url.scheme(),
          url.username(),
          url.password(),
          url.hostname(),
          url.port(),
          url.pathname(),
          without_leading(url.search(), '?'),
          without_leading(url.hash(), '#')};
}

// Components are matched from protocol to hash, stopping at the first that yields nothing;
// result.inputs records what was matched.
std::optional<Result> match_components(const UrlPattern::State& state, const Components& input,
                                       std::vector<Input> inputs) {
  Result result;
  result.inputs = std::move(inputs);
  const std::array<std::tuple<const Component*, std::string_view, ComponentResult*>, 8> work{{
      {&state.protocol, input.protocol, &result.protocol},
      {&state.username, input.username, &result.username},
      {&state.password, input.password, &result.password},
      {&state.hostname, input.hostname, &result.hostname},
      {&state.port, input.port, &result.port},
      {&state.pathname, input.pathname, &result.pathname},
      {&state.search, input.search, &result.search},
      {&state.hash, input.hash, &result.hash},
  }};
  for (const auto& [component, text, out] : work) {
    std::optional<ComponentResult> matched = component->exec(text);
    if (!matched) return std::nullopt;
    *out = std::move(*matched);
  }
  return result;
}

}  // namespace

std::expected<UrlPattern, Error> UrlPattern::create(const Input& input,
                                                    std::optional<std::string_view> base_url,
                                                    Options options) {
  Init init;
  if (const std::string* text = std::get_if<std::string>(&input)) {
    std::expected<Init, Error> parsed =
        parse_constructor_string(to_scalar_values(*text), protocol_is_special);
    if (!parsed) return std::unexpected(parsed.error());
    init = std::move(*parsed);
    // A string pattern needs a protocol or a base URL to take one from; "/books/:id" without a
    // base fails here.
    if (!base_url && !init.protocol) {
      return std::unexpected(
          Error{"the pattern \"" + *text + "\" has no protocol and no base URL was given"});
    }
    if (base_url) init.base_url = to_scalar_values(*base_url);
  } else {
    if (base_url) {
      // With an init the base URL belongs in its base_url field.
      return std::unexpected(Error{"a base URL cannot be given beside a pattern init"});
    }
    init = init_of_scalar_values(std::get<Init>(input));
  }

  std::expected<Init, Error> processed = process_init(init, InitType::Pattern);
  if (!processed) return std::unexpected(processed.error());
  // Components still unset after processing become "*", matching anything.
  for (std::optional<std::string>* field :
       {&processed->protocol, &processed->username, &processed->password, &processed->hostname,
        &processed->port, &processed->pathname, &processed->search, &processed->hash}) {
    if (!*field) *field = "*";
  }
  // The default port is looked up for the protocol pattern text itself, and a port equal to it is
  // cleared to the empty pattern.
  if (std::optional<std::string_view> port = default_port(*processed->protocol);
      port && *processed->port == *port) {
    processed->port = "";
  }

  auto state = std::make_shared<State>();
  std::optional<Error> error;
  // The protocol is compiled first, and the "||" chain stops at the first failure; the hostname
  // uses "." as its delimiter and takes the IPv6 callback for bracketed patterns.
  if (!compile_into(state->protocol, "protocol", *processed->protocol, canonicalize_protocol,
                    default_options(), error) ||
      !compile_into(state->username, "username", *processed->username, canonicalize_username,
                    default_options(), error) ||
      !compile_into(state->password, "password", *processed->password, canonicalize_password,
                    default_options(), error) ||
      !compile_into(state->hostname, "hostname", *processed->hostname,
                    hostname_pattern_is_an_ipv6_address(*processed->hostname)
                        ? canonicalize_ipv6_hostname
                        : canonicalize_hostname,
                    hostname_options(), error) ||
      !compile_into(state->port, "port", *processed->port, canonicalize_port_without_protocol,
                    default_options(), error)) {
    return std::unexpected(*error);
  }
  PatternOptions compile_options = default_options();
  // ignore_case reaches only the pathname, search and hash; the first five components always use
  // the options without it.
  compile_options.ignore_case = options.ignore_case;
  bool compiled = false;
  // A special scheme gives the pathname "/" as delimiter and prefix, so ":id" stops at "/";
  // otherwise the pathname is opaque and uses default options.
  if (protocol_component_matches_a_special_scheme(state->protocol)) {
    PatternOptions path_compile_options = pathname_options();
    path_compile_options.ignore_case = options.ignore_case;
    compiled = compile_into(state->pathname, "pathname", *processed->pathname,
                            canonicalize_pathname, path_compile_options, error);
  } else {
    compiled = compile_into(state->pathname, "pathname", *processed->pathname,
                            canonicalize_opaque_pathname, compile_options, error);
  }
  if (!compiled ||
      !compile_into(state->search, "search", *processed->search, canonicalize_search,
                    compile_options, error) ||
      !compile_into(state->hash, "hash", *processed->hash, canonicalize_hash, compile_options,
                    error)) {
    return std::unexpected(*error);
  }
  return UrlPattern(std::move(state));
}

std::expected<UrlPattern, Error> UrlPattern::parse(std::string_view constructor_string,
                                                   std::optional<std::string_view> base_url,
                                                   Options options) {
  return create(Input(std::string(constructor_string)), base_url, options);
}

std::expected<UrlPattern, Error> UrlPattern::parse(const Init& init, Options options) {
  return create(Input(init), std::nullopt, options);
}

// Each getter returns a view into the shared State's pattern string, valid while that State lives.
std::string_view UrlPattern::protocol() const noexcept {
  return state_->protocol.pattern_string;
}
std::string_view UrlPattern::username() const noexcept {
  return state_->username.pattern_string;
}
std::string_view UrlPattern::password() const noexcept {
  return state_->password.pattern_string;
}
std::string_view UrlPattern::hostname() const noexcept {
  return state_->hostname.pattern_string;
}
std::string_view UrlPattern::port() const noexcept {
  return state_->port.pattern_string;
}
std::string_view UrlPattern::pathname() const noexcept {
  return state_->pathname.pattern_string;
}
std::string_view UrlPattern::search() const noexcept {
  return state_->search.pattern_string;
}
std::string_view UrlPattern::hash() const noexcept {
  return state_->hash.pattern_string;
}

// True when any of the eight components reports regexp groups.
bool UrlPattern::has_regexp_groups() const noexcept {
  const State& s = *state_;
  return s.protocol.has_regexp_groups || s.username.has_regexp_groups ||
         s.password.has_regexp_groups || s.hostname.has_regexp_groups || s.port.has_regexp_groups ||
         s.pathname.has_regexp_groups || s.search.has_regexp_groups || s.hash.has_regexp_groups;
}

std::expected<std::optional<Result>, Error> UrlPattern::exec(
    const Input& input, std::optional<std::string_view> base_url) const {
  if (const Init* init = std::get_if<Init>(&input)) {
    if (base_url) {
      return std::unexpected(Error{"a base URL cannot be given beside an init to match"});
    }
    const Init scalar = init_of_scalar_values(*init);
    const Init empty{"", "", "", "", "", "", "", "", std::nullopt};
    // An init that does not canonicalise matches nothing.
    std::expected<Init, Error> applied = process_init(scalar, InitType::Url, empty);
    // An init that fails processing gives "no match", not an error.
    if (!applied) return std::optional<Result>();
    const Components components{*applied->protocol, *applied->username, *applied->password,
                                *applied->hostname, *applied->port,     *applied->pathname,
                                *applied->search,   *applied->hash};
    // The matched input is recorded as the scalar-value form of the init.
    return match_components(*state_, components, {Input(scalar)});
  }

  // A string is converted to scalar values and parsed as a URL, relative to the base when one is
  // given.
  const std::string text = to_scalar_values(std::get<std::string>(input));
  std::vector<Input> inputs{Input(text)};
  std::optional<url::Url> base;
  if (base_url) {
    const std::string base_text = to_scalar_values(*base_url);
    std::expected<url::Url, url::ParseError> parsed_base = url::Url::parse(base_text);
    // An unparsable base URL also means no match rather than an error.
    if (!parsed_base) return std::optional<Result>();
    base = std::move(*parsed_base);
    // inputs then hold the URL text followed by the base text.
    inputs.emplace_back(base_text);
  }
  std::expected<url::Url, url::ParseError> url = url::Url::parse(text, base ? &*base : nullptr);
  if (!url) return std::optional<Result>();
  return match_components(*state_, components_of(*url), std::move(inputs));
}

std::expected<bool, Error> UrlPattern::test(const Input& input,
                                            std::optional<std::string_view> base_url) const {
  std::expected<std::optional<Result>, Error> result = exec(input, base_url);
  if (!result) return std::unexpected(result.error());
  // Errors from exec pass through; otherwise true exactly when exec found a match.
  return result->has_value();
}

std::optional<Result> UrlPattern::exec(const url::Url& url) const {
  // The recorded input is the URL's href.
  return match_components(*state_, components_of(url), {Input(std::string(url.href()))});
}

// Uses matches on each component without building a Result, checking hostname and port before
// username and stopping at the first mismatch.
bool UrlPattern::test(const url::Url& url) const noexcept {
  const State& s = *state_;
  const Components input = components_of(url);
  return s.protocol.matches(input.protocol) && s.hostname.matches(input.hostname) &&
         s.port.matches(input.port) && s.pathname.matches(input.pathname) &&
         s.username.matches(input.username) && s.password.matches(input.password) &&
         s.search.matches(input.search) && s.hash.matches(input.hash);
}

}  // namespace pexo::urlpattern
