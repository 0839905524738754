// Special schemes and their default ports, as the URL Standard lists them.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace pexo::url::detail {

// "ftp", "file", "http", "https", "ws" or "wss" (already lower-case).
[[nodiscard]] constexpr bool is_special_scheme(std::string_view scheme) noexcept {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" ||
         scheme == "ftp" || scheme == "file";
}

// The default port of a special scheme; none for "file" and every other scheme.
[[nodiscard]] constexpr std::optional<std::uint16_t> default_port(
    std::string_view scheme) noexcept {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

}  // namespace pexo::url::detail
