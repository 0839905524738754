// The script that stores the web application's session cookie and moves to the dashboard.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pexo::commands {

// The cookie's value: the token without its double quotes, and without
// anything from its first ";" on, which the page's cookie parser would take
// as attributes of the cookie (Domain=, Path=, Max-Age=) instead of its value.
[[nodiscard]] std::string clean_session_token(std::string_view token);

// document.cookie = "better-auth.session_token={token}; Path=/; SameSite=Lax;
// Max-Age=2592000"; window.location.href = "{base}/dashboard";
// (on one line). The cleaned token and the base are written as JavaScript
// string content, so no text either holds can end its string or the script
// statement: backslash, quote, line terminators, other controls and "<" are
// escaped. The script is always exactly the cookie assignment and the move.
// None when the cleaned token holds a line break: the page's cookie parser
// would end the cookie there and read the rest as a cookie of its own, so
// nothing is stored and the page stays, as it does where the line breaks a
// script written out literally.
[[nodiscard]] std::optional<std::string> session_cookie_script(std::string_view token,
                                                               std::string_view base_url);

}  // namespace pexo::commands
