// A menu bar as plain data: submenus of own items, predefined items and separators.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "framework/core/error.hpp"
#include "framework/menu/menu_item.hpp"
#include "framework/menu/predefined_item.hpp"

namespace pexo::fw::menu {

struct Separator {
  friend bool operator==(const Separator&, const Separator&) = default;
};

using MenuEntry = std::variant<MenuItem, PredefinedItem, Separator>;

struct Submenu {
  std::string label;  // "&" marks the mnemonic
  std::vector<MenuEntry> entries;
  bool enabled = true;

  friend bool operator==(const Submenu&, const Submenu&) = default;
};

// What the backend renders; built once and not changed afterwards.
struct Menu {
  std::vector<Submenu> submenus;

  friend bool operator==(const Menu&, const Menu&) = default;
};

// One choice of an own item: its identifier.
struct MenuEvent {
  std::string id;
};

// An enabled submenu. Fails for a label that is not UTF-8.
[[nodiscard]] std::expected<Submenu, Error> make_submenu(std::string_view label,
                                                         std::vector<MenuEntry> entries);

// Fails when two own items share an identifier: their events could not be told apart.
[[nodiscard]] std::expected<Menu, Error> make_menu(std::vector<Submenu> submenus);

}  // namespace pexo::fw::menu
