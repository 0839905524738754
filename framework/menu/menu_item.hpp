// A menu item of the program's own: choosing it sends its identifier as a menu event.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "framework/core/error.hpp"
#include "framework/menu/accelerator.hpp"

namespace pexo::fw::menu {

struct MenuItem {
  std::string id;     // what the menu event carries
  std::string label;  // "&" marks the mnemonic, "&&" is a literal "&"
  std::optional<Accelerator> accelerator;
  bool enabled = true;

  friend bool operator==(const MenuItem&, const MenuItem&) = default;
};

// An enabled item. Fails for an empty identifier, a text that is not UTF-8,
// or an accelerator text that does not parse (parse_accelerator's error).
[[nodiscard]] std::expected<MenuItem, Error> make_menu_item(
    std::string_view id, std::string_view label,
    std::optional<std::string_view> accelerator = std::nullopt);

}  // namespace pexo::fw::menu
