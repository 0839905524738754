// The check every text of a menu passes: labels and identifiers are UTF-8.
#pragma once

#include <expected>
#include <string_view>

#include "framework/core/error.hpp"

namespace pexo::fw::menu {

// An error naming `what` ("label", "identifier") when `text` is not
// well-formed UTF-8 or holds a NUL, which no toolkit can show.
[[nodiscard]] std::expected<void, Error> check_menu_text(std::string_view what,
                                                         std::string_view text);

}  // namespace pexo::fw::menu
