#include "framework/acl/remote_origin.hpp"

#include <utility>

namespace pexo::fw::acl {
namespace {

// The error as a debug dump shows it: Error { message: "..." }.
std::string debug_form(const urlpattern::Error& error) {
  std::string out = "Error { message: \"";
  for (const char c : error.message) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += "\" }";
  return out;
}

std::string wildcard_if_empty(std::string_view component) {
  return component.empty() ? std::string("*") : std::string(component);
}

}  // namespace

std::expected<RemoteOrigin, std::string> compile_remote_origin(std::string_view origin) {
  // A constructor string leaves what it does not name "*" already; only parts
  // it names, or that naming a later part sets ("https://a.example#top" has the
  // path "/" and the query ""), need widening. That cannot be written back
  // into a constructor string, where "*?" reads as an optional wildcard, so
  // the pattern is compiled again from its components.
  auto pattern = urlpattern::UrlPattern::parse(origin);
  if (!pattern) return std::unexpected(debug_form(pattern.error()));
  const std::string_view path = pattern->pathname();
  if (!path.empty() && path != "/" && !pattern->search().empty() && !pattern->hash().empty()) {
    return RemoteOrigin{std::string(origin), std::move(*pattern)};
  }
  urlpattern::Init init;
  init.protocol = std::string(pattern->protocol());
  init.username = std::string(pattern->username());
  init.password = std::string(pattern->password());
  init.hostname = std::string(pattern->hostname());
  init.port = std::string(pattern->port());
  init.pathname = path.empty() || path == "/" ? std::string("*") : std::string(path);
  init.search = wildcard_if_empty(pattern->search());
  init.hash = wildcard_if_empty(pattern->hash());
  auto widened = urlpattern::UrlPattern::parse(init);
  if (!widened) return std::unexpected(debug_form(widened.error()));
  return RemoteOrigin{std::string(origin), std::move(*widened)};
}

}  // namespace pexo::fw::acl
