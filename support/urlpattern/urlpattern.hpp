// URL patterns as the WHATWG URL Pattern standard defines them: compiled once, matched against
// URLs.
#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "url/url.hpp"
#include "urlpattern/error.hpp"
#include "urlpattern/init.hpp"

namespace pexo::urlpattern {

struct Options {
  bool ignore_case = false;  // for the pathname, search and hash
};

// What a pattern is made from or matched against: a URL text or an init.
using Input = std::variant<std::string, Init>;

struct ComponentResult {
  std::string input;
  // Group name and value, in group order; none for a group that took no part.
  std::vector<std::pair<std::string, std::optional<std::string>>> groups;
  friend bool operator==(const ComponentResult&, const ComponentResult&) = default;
};

struct Result {
  std::vector<Input> inputs;  // the input, and the base URL text when one was given
  ComponentResult protocol;
  ComponentResult username;
  ComponentResult password;
  ComponentResult hostname;
  ComponentResult port;
  ComponentResult pathname;
  ComponentResult search;
  ComponentResult hash;
};

// A compiled URL pattern. Copies share the compiled state, so copying is cheap
// and a pattern may be matched from several threads at once.
class UrlPattern {
 public:
  // The standard's "create". A base URL together with an init is an error.
  [[nodiscard]] static std::expected<UrlPattern, Error> create(
      const Input& input, std::optional<std::string_view> base_url = {}, Options options = {});

  // A pattern in the constructor-string form, e.g. "https://example.com/*";
  // without a base URL it must name a protocol.
  [[nodiscard]] static std::expected<UrlPattern, Error> parse(
      std::string_view constructor_string, std::optional<std::string_view> base_url = {},
      Options options = {});
  [[nodiscard]] static std::expected<UrlPattern, Error> parse(const Init& init,
                                                              Options options = {});

  // The normalised pattern string of each component.
  [[nodiscard]] std::string_view protocol() const noexcept;
  [[nodiscard]] std::string_view username() const noexcept;
  [[nodiscard]] std::string_view password() const noexcept;
  [[nodiscard]] std::string_view hostname() const noexcept;
  [[nodiscard]] std::string_view port() const noexcept;
  [[nodiscard]] std::string_view pathname() const noexcept;
  [[nodiscard]] std::string_view search() const noexcept;
  [[nodiscard]] std::string_view hash() const noexcept;

  // Whether any component holds a group with its own regular expression.
  [[nodiscard]] bool has_regexp_groups() const noexcept;

  // The standard's "match": a URL text (relative to `base_url` when given) or
  // an init. A text that does not parse as a URL matches nothing; a base URL
  // together with an init is an error.
  [[nodiscard]] std::expected<std::optional<Result>, Error> exec(
      const Input& input, std::optional<std::string_view> base_url = {}) const;
  [[nodiscard]] std::expected<bool, Error> test(
      const Input& input, std::optional<std::string_view> base_url = {}) const;

  [[nodiscard]] std::optional<Result> exec(const url::Url& url) const;

  // The hot path: components that are fixed text or a lone "*" are compared
  // without the regular expression engine, and nothing is allocated.
  [[nodiscard]] bool test(const url::Url& url) const noexcept;

  struct State;

 private:
  explicit UrlPattern(std::shared_ptr<const State> state) noexcept : state_(std::move(state)) {}
  std::shared_ptr<const State> state_;
};

}  // namespace pexo::urlpattern
