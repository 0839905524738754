// Splits an address of the local scheme into the parts the local origin is served by.
#pragma once

#include <optional>
#include <string_view>

namespace pexo::fw::gtk {

struct LocalAddress {
  std::string_view authority;  // as it stands: host, and any user info or port
  std::string_view path;       // percent-encoded, without query or fragment; "/" when empty
};

// The parts of "scheme://authority/path?query#fragment" as the webview hands it
// over (already in the URL Standard's serialised form). None for an address of
// another scheme or without an authority.
[[nodiscard]] std::optional<LocalAddress> split_local_address(std::string_view address,
                                                              std::string_view scheme);

}  // namespace pexo::fw::gtk
