#include "framework/acl/remote_origin.hpp"

#include <algorithm>
#include <utility>

namespace pexo::fw::acl {

std::string origin_pattern_string(std::string_view origin) {
  std::string_view rest = origin;
  std::string_view fragment;
  if (const auto hash = rest.find('#'); hash != std::string_view::npos) {
    fragment = rest.substr(hash + 1);
    rest = rest.substr(0, hash);
  }
  std::string_view query;
  if (const auto question = rest.find('?'); question != std::string_view::npos) {
    query = rest.substr(question + 1);
    rest = rest.substr(0, question);
  }
  // The path begins at the first "/" after "scheme://host:port". Origins
  // without an authority have no path of that kind and keep what they have.
  std::string_view head = rest;
  std::string_view path;
  if (const auto authority = rest.find("://"); authority != std::string_view::npos) {
    const auto path_start = std::min(rest.size(), rest.find('/', authority + 3));
    head = rest.substr(0, path_start);
    path = rest.substr(path_start);
    if (path.empty() || path == "/") path = "/*";
  }

  std::string out;
  out.reserve(head.size() + path.size() + query.size() + fragment.size() + 4);
  out += head;
  out += path;
  out += '?';
  out += query.empty() ? std::string_view("*") : query;
  out += '#';
  out += fragment.empty() ? std::string_view("*") : fragment;
  return out;
}

std::expected<RemoteOrigin, std::string> compile_remote_origin(std::string_view origin) {
  auto pattern = urlpattern::UrlPattern::parse(origin_pattern_string(origin));
  if (!pattern) return std::unexpected(urlpattern::debug_form(pattern.error()));
  return RemoteOrigin{std::string(origin), std::move(*pattern)};
}

}  // namespace pexo::fw::acl
