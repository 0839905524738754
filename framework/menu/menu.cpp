/*
 * Builds submenus and whole menus; labels are checked as menu text, and the identifiers of own
 * items must be unique across the menu.
 */
#include "framework/menu/menu.hpp"

#include <set>
#include <utility>

#include "framework/menu/menu_text.hpp"

namespace pexo::fw::menu {

std::expected<Submenu, Error> make_submenu(std::string_view label, std::vector<MenuEntry> entries) {
  if (auto checked = check_menu_text("label", label); !checked) {
    return std::unexpected(checked.error());
  }
  return Submenu{std::string(label), std::move(entries), true};
}

std::expected<Menu, Error> make_menu(std::vector<Submenu> submenus) {
  // The set holds views into the items' identifiers and is not used after submenus is moved out.
  std::set<std::string_view> ids;
  for (const auto& submenu : submenus) {
    for (const auto& entry : submenu.entries) {
      const auto* item = std::get_if<MenuItem>(&entry);
      // Only own items count, not predefined items or separators; a false from insert means the
      // identifier was seen before.
      if (item != nullptr && !ids.insert(item->id).second) {
        return std::unexpected(Error{"menu item identifier `" + item->id + "` is used twice"});
      }
    }
  }
  return Menu{std::move(submenus)};
}

}  // namespace pexo::fw::menu
