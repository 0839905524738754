// A capability's remote origin as the URL pattern its grants match pages against.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "framework/acl/permission_authority.hpp"

namespace pexo::fw::acl {

// The constructor string compiled for an origin text: a path that is missing,
// empty or "/" becomes "/*" (for the special schemes every path begins with
// "/", so this is the full wildcard), a missing or empty query or fragment
// becomes "*". So "https://app.example" accepts every page of that origin.
[[nodiscard]] std::string origin_pattern_string(std::string_view origin);

// The origin text with its compiled pattern, or the URL pattern parser's
// error in debug form.
[[nodiscard]] std::expected<RemoteOrigin, std::string> compile_remote_origin(
    std::string_view origin);

}  // namespace pexo::fw::acl
