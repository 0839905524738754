#include "framework/backends/gtk/local_address.hpp"

namespace pexo::fw::gtk {

std::optional<LocalAddress> split_local_address(std::string_view address, std::string_view scheme) {
  // The scheme is compared without regard to ASCII case; the webview has
  // lower-cased it already, a hand-made address may not have.
  if (address.size() < scheme.size() + 3) return std::nullopt;
  for (std::size_t i = 0; i < scheme.size(); ++i) {
    char c = address[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != scheme[i]) return std::nullopt;
  }
  std::string_view rest = address.substr(scheme.size());
  if (!rest.starts_with("://")) return std::nullopt;
  rest.remove_prefix(3);

  const std::size_t authority_end = rest.find_first_of("/?#");
  LocalAddress parts;
  parts.authority = rest.substr(0, authority_end);
  if (authority_end == std::string_view::npos) {
    parts.path = "/";
    return parts;
  }
  rest.remove_prefix(authority_end);
  parts.path = rest.substr(0, rest.find_first_of("?#"));
  if (parts.path.empty()) parts.path = "/";
  return parts;
}

}  // namespace pexo::fw::gtk
