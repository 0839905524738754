// A capability's remote origin as the URL pattern its grants match pages against.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "framework/acl/permission_authority.hpp"

namespace pexo::fw::acl {

// The origin text compiled in the constructor-string form, with a path that is
// missing, empty or "/" and a query or fragment that is missing or empty all
// made "*", so that the grant accepts every page of the origin. On failure,
// the URL pattern parser's error in debug form.
[[nodiscard]] std::expected<RemoteOrigin, std::string> compile_remote_origin(
    std::string_view origin);

}  // namespace pexo::fw::acl
