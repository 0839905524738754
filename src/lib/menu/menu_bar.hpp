// The program's Korean menu bar: its submenus and items, the about metadata, and putting it up.
#pragma once

#include <expected>
#include <string>

#include "framework/core/app_handle.hpp"
#include "framework/core/error.hpp"
#include "framework/menu/about_metadata.hpp"
#include "framework/menu/menu.hpp"

namespace pexo::shell {

// Name "Pexo Ravude" and version "0.1.0"; every other field absent, no icon.
[[nodiscard]] fw::menu::AboutMetadata about_metadata();

// The five submenus 파일, 편집, 보기, 윈도우 and 도움말 with their items in
// order; the first item, submenu or menu the menu layer refuses is the error.
[[nodiscard]] std::expected<fw::menu::Menu, fw::Error> build_menu_bar();

// Builds the bar, sets it as the application menu (the menu it replaces is
// dropped) and adds handle_menu_event as a menu-event listener. Main thread,
// from the setup hook; the menu layer's error text on failure.
[[nodiscard]] std::expected<void, std::string> install_menu_bar(const fw::AppHandle& app);

}  // namespace pexo::shell
