// The URL Pattern standard's constructor string parser: one pattern string split into components.
#pragma once

#include <expected>
#include <functional>
#include <string_view>

#include "urlpattern/error.hpp"
#include "urlpattern/init.hpp"

namespace pexo::urlpattern {

// Compiles a protocol pattern as the protocol component and tells whether it
// matches one of the special schemes.
using ProtocolIsSpecial = std::function<std::expected<bool, Error>(std::string_view protocol)>;

// `input` must be valid UTF-8. The result has no base URL.
[[nodiscard]] std::expected<Init, Error> parse_constructor_string(
    std::string_view input, const ProtocolIsSpecial& protocol_is_special);

}  // namespace pexo::urlpattern
