/*
 * Builds an own menu item after checking its identifier, label and optional accelerator text.
 */
#include "framework/menu/menu_item.hpp"

#include "framework/menu/menu_text.hpp"

namespace pexo::fw::menu {

std::expected<MenuItem, Error> make_menu_item(std::string_view id, std::string_view label,
                                              std::optional<std::string_view> accelerator) {
  // Tested apart from the text check, since an empty string passes that check; the label may be
  // empty.
  if (id.empty()) return std::unexpected(Error{"menu item identifier is empty"});
  if (auto checked = check_menu_text("identifier", id); !checked) {
    return std::unexpected(checked.error());
  }
  if (auto checked = check_menu_text("label", label); !checked) {
    return std::unexpected(checked.error());
  }
  MenuItem item;
  item.id = std::string(id);
  item.label = std::string(label);
  // nullopt means no accelerator, but an empty string reaches the parser and fails as empty.
  if (accelerator) {
    auto parsed = parse_accelerator(*accelerator);
    if (!parsed) return std::unexpected(parsed.error());
    item.accelerator = *parsed;
  }
  return item;
}

}  // namespace pexo::fw::menu
