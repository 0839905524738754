/*
 * Keeps a URL as one serialised string plus offsets that mark where each component starts and
 * ends, so every getter returns a slice of that string. Parsing and the setters all run the shared
 * basic parser through a UrlBuilder, which works in one of three ways: over a fresh Url, in place
 * over this one, or over a copy rebuilt from a chosen component. Setters that cannot apply return
 * false or do nothing before touching the string.
 */
#include "url/url.hpp"

#include <utility>

#include "url/basic_parser.hpp"
#include "url/percent_encode.hpp"
#include "url/url_builder.hpp"

namespace pexo::url {

using detail::basic_parse;
using detail::Component;
using detail::State;
using detail::Stop;
using detail::UrlBuilder;

std::string_view error_name(ParseError error) noexcept {
  switch (error) {
    case ParseError::EmptyHost:
      return "EmptyHost";
    case ParseError::IdnaError:
      return "IdnaError";
    case ParseError::InvalidPort:
      return "InvalidPort";
    case ParseError::InvalidIpv4Address:
      return "InvalidIpv4Address";
    case ParseError::InvalidIpv6Address:
      return "InvalidIpv6Address";
    case ParseError::InvalidDomainCharacter:
      return "InvalidDomainCharacter";
    case ParseError::RelativeUrlWithoutBase:
      return "RelativeUrlWithoutBase";
    case ParseError::RelativeUrlWithCannotBeABaseBase:
      return "RelativeUrlWithCannotBeABaseBase";
  }
  // Reached only for a value outside the listed enumerators, since every case returns.
  return "UnknownError";
}

std::expected<Url, ParseError> Url::parse(std::string_view input, const Url* base) {
  Url url;
  // Room for the input, a copied base and the few characters the serializer
  // adds, so that typical inputs allocate once.
  UrlBuilder builder =
      UrlBuilder::fresh(url, input.size() + (base != nullptr ? base->href_.size() : 0) + 8);
  // No state override, so parsing starts from the beginning; on failure the partly built `url` is
  // discarded.
  if (auto result = basic_parse(input, base, builder, std::nullopt); !result) {
    return std::unexpected(result.error());
  }
  builder.finish();
  return url;
}

std::string_view Url::href() const noexcept {
  return href_;
}

std::string Url::origin() const {
  const std::string_view s = scheme();
  if (s == "blob") {
    // The origin of the URL the path names, when that is an HTTP(S) URL.
    const auto inner = parse(pathname());
    if (inner && (inner->scheme() == "http" || inner->scheme() == "https")) {
      return inner->origin();
    }
    return "null";
  }
  if (s == "http" || s == "https" || s == "ws" || s == "wss" || s == "ftp") {
    std::string origin(protocol());
    origin += "//";
    origin += host();
    return origin;
  }
  return "null";  // opaque, including file URLs
}

std::string_view Url::protocol() const noexcept {
  return std::string_view(href_).substr(0, scheme_end_ + 1);
}

std::string_view Url::scheme() const noexcept {
  return std::string_view(href_).substr(0, scheme_end_);
}

std::string_view Url::username() const noexcept {
  if (!has_host_) {
    return {};
  }
  // scheme_end_ + 3 skips the ':' and the "//" that precede the username.
  return std::string_view(href_).substr(scheme_end_ + 3, username_end_ - (scheme_end_ + 3));
}

std::string_view Url::password() const noexcept {
  // Empty unless a ':' follows the username. The password then runs from after that ':' up to the
  // byte just before host_start_, which the length leaves out.
  if (!has_host_ || username_end_ + 1 >= host_start_ || href_[username_end_] != ':') {
    return {};
  }
  return std::string_view(href_).substr(username_end_ + 1, host_start_ - 1 - (username_end_ + 1));
}

std::string_view Url::host() const noexcept {
  // With a port, host() runs on through ":port" up to the path, while hostname() always stops at
  // host_end_.
  const std::size_t end = port_ ? pathname_start_ : host_end_;
  return std::string_view(href_).substr(host_start_, end - host_start_);
}

std::string_view Url::hostname() const noexcept {
  return std::string_view(href_).substr(host_start_, host_end_ - host_start_);
}

std::string_view Url::port() const noexcept {
  if (!port_) {
    return {};
  }
  return std::string_view(href_).substr(host_end_ + 1, pathname_start_ - (host_end_ + 1));
}

std::string_view Url::pathname() const noexcept {
  return std::string_view(href_).substr(pathname_start_, search_start_ - pathname_start_);
}

std::string_view Url::search() const noexcept {
  // A length of 0 or 1 means either no query or a bare "?", and both are returned as empty.
  if (hash_start_ - search_start_ <= 1) {
    return {};
  }
  return std::string_view(href_).substr(search_start_, hash_start_ - search_start_);
}

std::string_view Url::hash() const noexcept {
  if (href_.size() - hash_start_ <= 1) {
    return {};
  }
  return std::string_view(href_).substr(hash_start_);
}

bool Url::is_special() const noexcept {
  return special_;
}
bool Url::has_opaque_path() const noexcept {
  return opaque_path_;
}
bool Url::has_host() const noexcept {
  return has_host_;
}
std::optional<std::uint16_t> Url::port_number() const noexcept {
  return port_;
}

bool Url::cannot_have_credentials_or_port() const noexcept {
  // A URL with no host, an empty host or the file scheme refuses the username, password and port
  // setters.
  return !has_host_ || host_start_ == host_end_ || scheme() == "file";
}

// The URL Standard's "potentially strip trailing spaces from an opaque path".
void Url::strip_trailing_spaces_from_opaque_path() {
  // Only an opaque path that ends href_ is trimmed; when a query or fragment is present the spaces
  // stay.
  if (!opaque_path_ || hash_start_ != href_.size() || search_start_ != hash_start_) {
    return;
  }
  while (href_.size() > pathname_start_ && href_.back() == ' ') {
    href_.pop_back();
  }
  // Both offsets follow the shortened end, so search() and hash() stay empty and in range.
  search_start_ = hash_start_ = href_.size();
}

// On failure the URL is left as it was; a relative value always fails, since no base is passed.
bool Url::set_href(std::string_view value) {
  auto parsed = parse(value);
  if (!parsed) {
    return false;
  }
  *this = std::move(*parsed);
  return true;
}

bool Url::set_protocol(std::string_view value) {
  std::string input(value);
  // The appended ':' ends the scheme so the scheme state can finish. Only Stop::Done counts as
  // success.
  input.push_back(':');
  UrlBuilder builder = UrlBuilder::edit(*this);
  const auto result = basic_parse(input, nullptr, builder, State::SchemeStart);
  return result && *result == Stop::Done;
}

bool Url::set_username(std::string_view value) {
  if (cannot_have_credentials_or_port()) {
    return false;
  }
  std::string username;
  percent_encode(value, EncodeSet::Userinfo, username);
  // password() is a view into href_, which replace_credentials edits, so it is copied first;
  // set_password copies the username for the same reason.
  const std::string password_copy(password());
  UrlBuilder::edit(*this).replace_credentials(username, password_copy);
  return true;
}

bool Url::set_password(std::string_view value) {
  if (cannot_have_credentials_or_port()) {
    return false;
  }
  std::string password_encoded;
  percent_encode(value, EncodeSet::Userinfo, password_encoded);
  const std::string username_copy(username());
  UrlBuilder::edit(*this).replace_credentials(username_copy, password_encoded);
  return true;
}

namespace {

// Runs the parser with a state override over a copy of `url` rebuilt from
// `from`, and keeps what it wrote, as the standard's setters keep whatever
// the parser changed before it returned.
template <typename Prepare>
bool rebuild_with(Url& url, Component from, std::string_view input, State state, Prepare prepare) {
  Url next = url;
  UrlBuilder builder = UrlBuilder::rebuild(next, url, from);
  prepare(builder);
  const auto result = basic_parse(input, nullptr, builder, state);
  builder.finish();
  url = std::move(next);
  // `url` has already been replaced, so a false result can still come with changes.
  return result && *result == Stop::Done;
}

}  // namespace

bool Url::set_host(std::string_view value) {
  if (opaque_path_) {
    return false;
  }
  return rebuild_with(*this, Component::Host, value, State::Host, [](UrlBuilder&) {});
}

bool Url::set_hostname(std::string_view value) {
  if (opaque_path_) {
    return false;
  }
  return rebuild_with(*this, Component::Host, value, State::Hostname, [](UrlBuilder&) {});
}

bool Url::set_port(std::string_view value) {
  if (cannot_have_credentials_or_port()) {
    return false;
  }
  // An empty value removes the port and succeeds without running the parser.
  if (value.empty()) {
    UrlBuilder::edit(*this).remove_port();
    return true;
  }
  return rebuild_with(*this, Component::Port, value, State::Port, [](UrlBuilder&) {});
}

// An opaque path ignores this setter. Otherwise the path is rebuilt from the PathStart state after
// begin_path prepares the builder.
void Url::set_pathname(std::string_view value) {
  if (opaque_path_) {
    return;
  }
  (void)rebuild_with(*this, Component::Path, value, State::PathStart,
                     [](UrlBuilder& builder) { builder.begin_path(); });
}

void Url::set_search(std::string_view value) {
  // Removing the query can leave an opaque path at the end of href_, so its trailing spaces are
  // stripped afterwards.
  if (value.empty()) {
    UrlBuilder::edit(*this).remove_query();
    strip_trailing_spaces_from_opaque_path();
    return;
  }
  if (value.front() == '?') {
    value.remove_prefix(1);
  }
  (void)rebuild_with(*this, Component::Query, value, State::Query,
                     [](UrlBuilder& builder) { builder.begin_query(); });
}

void Url::set_hash(std::string_view value) {
  if (value.empty()) {
    UrlBuilder::edit(*this).remove_fragment();
    strip_trailing_spaces_from_opaque_path();
    return;
  }
  // As with the query, only one leading '#' is dropped, so "##x" keeps a '#' in the fragment.
  if (value.front() == '#') {
    value.remove_prefix(1);
  }
  (void)rebuild_with(*this, Component::Fragment, value, State::Fragment,
                     [](UrlBuilder& builder) { builder.begin_fragment(); });
}

}  // namespace pexo::url
