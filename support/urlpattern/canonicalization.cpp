#include "urlpattern/canonicalization.hpp"

#include <array>

#include "url/url.hpp"

namespace pexo::urlpattern {
namespace {

constexpr std::string_view kDummyInput = "https://dummy.invalid/";

Error invalid(std::string_view component, std::string_view value) {
  return Error{"invalid " + std::string(component) + " \"" + std::string(value) + "\""};
}

// The standard's dummy URL, or another scheme's when the port needs one.
std::expected<url::Url, Error> dummy_url(std::string_view input = kDummyInput) {
  std::expected<url::Url, url::ParseError> dummy = url::Url::parse(input);
  if (!dummy)
    return std::unexpected(Error{"the URL parser rejected \"" + std::string(input) + "\""});
  return std::move(*dummy);
}

}  // namespace

bool is_special_scheme(std::string_view scheme) noexcept {
  return scheme == "ftp" || scheme == "file" || scheme == "http" || scheme == "https" ||
         scheme == "ws" || scheme == "wss";
}

std::optional<std::string_view> default_port(std::string_view scheme) noexcept {
  if (scheme == "ftp") return "21";
  if (scheme == "http" || scheme == "ws") return "80";
  if (scheme == "https" || scheme == "wss") return "443";
  return std::nullopt;
}

std::expected<std::string, Error> canonicalize_protocol(std::string_view value) {
  if (value.empty()) return std::string();
  std::expected<url::Url, url::ParseError> parsed =
      url::Url::parse(std::string(value) + "://dummy.invalid/");
  if (!parsed) return std::unexpected(invalid("protocol", value));
  return std::string(parsed->scheme());
}

std::expected<std::string, Error> canonicalize_username(std::string_view value) {
  if (value.empty()) return std::string();
  std::expected<url::Url, Error> dummy = dummy_url();
  if (!dummy) return std::unexpected(dummy.error());
  dummy->set_username(value);
  return std::string(dummy->username());
}

std::expected<std::string, Error> canonicalize_password(std::string_view value) {
  if (value.empty()) return std::string();
  std::expected<url::Url, Error> dummy = dummy_url();
  if (!dummy) return std::unexpected(dummy.error());
  dummy->set_password(value);
  return std::string(dummy->password());
}

std::expected<std::string, Error> canonicalize_hostname(std::string_view value) {
  if (value.empty()) return std::string();
  std::expected<url::Url, Error> dummy = dummy_url();
  if (!dummy) return std::unexpected(dummy.error());
  // The hostname setter runs the basic URL parser with the hostname state override.
  if (!dummy->set_hostname(value)) return std::unexpected(invalid("hostname", value));
  return std::string(dummy->hostname());
}

std::expected<std::string, Error> canonicalize_ipv6_hostname(std::string_view value) {
  std::string result;
  result.reserve(value.size());
  for (const char c : value) {
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex && c != '[' && c != ']' && c != ':') {
      return std::unexpected(invalid("IPv6 hostname", value));
    }
    result += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return result;
}

std::expected<std::string, Error> canonicalize_port(
    std::string_view port_value, std::optional<std::string_view> protocol_value) {
  if (port_value.empty()) return std::string();
  // Only the scheme's default port matters to the port state, so a scheme
  // without one stands in for every scheme that has none.
  std::string dummy_input(kDummyInput);
  if (protocol_value) {
    dummy_input = default_port(*protocol_value) ? std::string(*protocol_value) + "://dummy.invalid/"
                                                : std::string("pexo-dummy://dummy.invalid/");
  }
  std::expected<url::Url, Error> dummy = dummy_url(dummy_input);
  if (!dummy) return std::unexpected(dummy.error());
  if (!dummy->set_port(port_value)) return std::unexpected(invalid("port", port_value));
  return std::string(dummy->port());
}

std::expected<std::string, Error> canonicalize_port_without_protocol(std::string_view value) {
  return canonicalize_port(value);
}

std::expected<std::string, Error> canonicalize_pathname(std::string_view value) {
  if (value.empty()) return std::string();
  // The pathname setter would add a leading "/" to a piece of a path; a
  // leading "/-" keeps it from doing so (and from reading "." as a segment)
  // and is taken off again afterwards.
  const bool leading_slash = value.front() == '/';
  std::string modified_value = leading_slash ? std::string() : std::string("/-");
  modified_value += value;
  std::expected<url::Url, Error> dummy = dummy_url();
  if (!dummy) return std::unexpected(dummy.error());
  dummy->set_pathname(modified_value);
  std::string result(dummy->pathname());
  if (!leading_slash) result.erase(0, std::min<std::size_t>(2, result.size()));
  return result;
}

std::expected<std::string, Error> canonicalize_opaque_pathname(std::string_view value) {
  if (value.empty()) return std::string();
  // The opaque path state reached through a whole URL: "a:x" keeps the path
  // opaque even when the value starts with "/", and a final "x" keeps the
  // parser from trimming trailing spaces. Both are taken off again; the final
  // one ends up in the query or fragment when the value has a "?" or "#".
  std::expected<url::Url, url::ParseError> parsed =
      url::Url::parse("a:x" + std::string(value) + "x");
  if (!parsed || !parsed->has_opaque_path()) {
    return std::unexpected(invalid("opaque pathname", value));
  }
  std::string result(parsed->pathname());
  result.erase(0, 1);
  if (parsed->search().empty() && parsed->hash().empty() && !result.empty()) result.pop_back();
  return result;
}

std::expected<std::string, Error> canonicalize_search(std::string_view value) {
  if (value.empty()) return std::string();
  std::expected<url::Url, Error> dummy = dummy_url();
  if (!dummy) return std::unexpected(dummy.error());
  // The setter drops one leading "?"; the one added here, not the value's own.
  dummy->set_search("?" + std::string(value));
  std::string_view search = dummy->search();
  if (!search.empty()) search.remove_prefix(1);
  return std::string(search);
}

std::expected<std::string, Error> canonicalize_hash(std::string_view value) {
  if (value.empty()) return std::string();
  std::expected<url::Url, Error> dummy = dummy_url();
  if (!dummy) return std::unexpected(dummy.error());
  dummy->set_hash("#" + std::string(value));
  std::string_view hash = dummy->hash();
  if (!hash.empty()) hash.remove_prefix(1);
  return std::string(hash);
}

}  // namespace pexo::urlpattern
