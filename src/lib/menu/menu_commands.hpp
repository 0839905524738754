// What the program's own menu items do: page events, reload, developer tools, the web site.
#pragma once

#include <string>
#include <string_view>

#include "framework/core/app_handle.hpp"
#include "framework/menu/menu.hpp"

namespace pexo::shell {

// The menu-event listener. The identifier is compared whole and byte for
// byte: file and zoom items raise "pexo:menu" in the main window's page,
// "view:reload" reloads it, "view:devtools" closes the developer tools when
// they are open and opens them otherwise, "help:site" opens the application
// base address with the system's default handler. Any other identifier does
// nothing. Every failure, and a main window that has gone, is silently dropped.
void handle_menu_event(const fw::AppHandle& app, const fw::menu::MenuEvent& event);

// Raises the DOM event "pexo:menu" with `action` as its detail in the main
// window's page; nothing when the main window has gone.
void dispatch_menu_action(const fw::AppHandle& app, std::string_view action);

// The script that does it: `action` is written as a double-quoted string
// literal, which the action words ("save-as") need no escaping in.
[[nodiscard]] std::string menu_action_script(std::string_view action);

}  // namespace pexo::shell
