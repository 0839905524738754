// Where the web application lives, and the address the main window opens.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "url/url.hpp"

namespace pexo::shell {

// The local development server, used when PEXO_APP_URL is unset or not UTF-8.
inline constexpr std::string_view kDefaultAppBaseUrl = "http://localhost:3000";

// PEXO_APP_URL read afresh on every call and returned unchanged (even when
// empty or no address at all), or the default.
[[nodiscard]] std::string app_base_url();

// The base with every trailing "/" removed and "/dashboard" appended, parsed as
// an absolute URL; on failure the name of the parse error's kind.
[[nodiscard]] std::expected<url::Url, std::string_view> window_address(std::string_view base);

}  // namespace pexo::shell
