// The program's menu bar as the product's table gives it, row by row, for the tests that check it.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "framework/menu/predefined_item.hpp"

namespace pexo::menu_testing {

using fw::menu::PredefinedKind;

// One entry of the bar. Rows with the same submenu name that follow each other form one submenu,
// in order, which item_at relies on.
struct BarRow {
  enum Kind { Own, Predefined, Separator };
  // The submenu's name, repeated on every row it contains.
  std::string_view submenu;
  Kind kind;
  // Set only for own items; it is empty for predefined and separator rows.
  std::string_view id;
  // Own items: their label; predefined items: the label they show ("&" marks the mnemonic).
  std::string_view label;
  std::optional<std::string_view> accelerator;  // own items, as the table writes it
  // Meaningful only for Predefined rows; other rows leave it value-initialized.
  PredefinedKind predefined;
};

// Written with escapes so that the bytes are plain to see: U+2026 is \xe2\x80\xa6.
inline std::vector<BarRow> bar_rows() {
  using Row = BarRow;
  // 27 rows in five runs of submenus: 10, 7, 6, 2 and 2. Separators count as rows. The order of
  // rows is the order the bar must show. One own item in the last submenu has no accelerator. Own
  // labels carry no "&", and the first two predefined editing labels have none either, so those
  // items expect no mnemonic.
  return {
      // clang-format off
      {"\xed\x8c\x8c\xec\x9d\xbc", Row::Own, "file:new", "\xec\x83\x88 \xeb\xac\xb8\xec\x84\x9c", "CmdOrCtrl+N", {}},
      {"\xed\x8c\x8c\xec\x9d\xbc", Row::Own, "file:open", "PC\xec\x97\x90\xec\x84\x9c \xec\x97\xb4\xea\xb8\xb0\xe2\x80\xa6", "CmdOrCtrl+O", {}},
      {"\xed\x8c\x8c\xec\x9d\xbc", Row::Separator, {}, {}, {}, {}},
      {"\xed\x8c\x8c\xec\x9d\xbc", Row::Own, "file:save", "\xec\xa0\x80\xec\x9e\xa5", "CmdOrCtrl+S", {}},
      {"\xed\x8c\x8c\xec\x9d\xbc", Row::Own, "file:save-as", "\xeb\x8b\xa4\xeb\xa5\xb8 \xec\x9d\xb4\xeb\xa6\x84\xec\x9c\xbc\xeb\xa1\x9c \xec\xa0\x80\xec\x9e\xa5\xe2\x80\xa6", "CmdOrCtrl+Shift+S", {}},
      {"\xed\x8c\x8c\xec\x9d\xbc", Row::Separator, {}, {}, {}, {}},
      {"\xed\x8c\x8c\xec\x9d\xbc", Row::Own, "file:print", "\xec\x9d\xb8\xec\x87\x84\xe2\x80\xa6", "CmdOrCtrl+P", {}},
      {"\xed\x8c\x8c\xec\x9d\xbc", Row::Separator, {}, {}, {}, {}},
      {"\xed\x8c\x8c\xec\x9d\xbc", Row::Predefined, {}, "\xeb\x8b\xab\xea\xb8\xb0", std::nullopt, PredefinedKind::CloseWindow},
      {"\xed\x8c\x8c\xec\x9d\xbc", Row::Predefined, {}, "\xec\xa2\x85\xeb\xa3\x8c", std::nullopt, PredefinedKind::Quit},
      {"\xed\x8e\xb8\xec\xa7\x91", Row::Predefined, {}, "Undo", std::nullopt, PredefinedKind::Undo},
      {"\xed\x8e\xb8\xec\xa7\x91", Row::Predefined, {}, "Redo", std::nullopt, PredefinedKind::Redo},
      {"\xed\x8e\xb8\xec\xa7\x91", Row::Separator, {}, {}, {}, {}},
      {"\xed\x8e\xb8\xec\xa7\x91", Row::Predefined, {}, "Cu&t", std::nullopt, PredefinedKind::Cut},
      {"\xed\x8e\xb8\xec\xa7\x91", Row::Predefined, {}, "&Copy", std::nullopt, PredefinedKind::Copy},
      {"\xed\x8e\xb8\xec\xa7\x91", Row::Predefined, {}, "&Paste", std::nullopt, PredefinedKind::Paste},
      {"\xed\x8e\xb8\xec\xa7\x91", Row::Predefined, {}, "Select &All", std::nullopt, PredefinedKind::SelectAll},
      {"\xeb\xb3\xb4\xea\xb8\xb0", Row::Own, "view:reload", "\xec\x83\x88\xeb\xa1\x9c\xea\xb3\xa0\xec\xb9\xa8", "CmdOrCtrl+R", {}},
      {"\xeb\xb3\xb4\xea\xb8\xb0", Row::Own, "view:devtools", "\xea\xb0\x9c\xeb\xb0\x9c\xec\x9e\x90 \xeb\x8f\x84\xea\xb5\xac", "CmdOrCtrl+Alt+I", {}},
      {"\xeb\xb3\xb4\xea\xb8\xb0", Row::Separator, {}, {}, {}, {}},
      {"\xeb\xb3\xb4\xea\xb8\xb0", Row::Own, "view:zoom-in", "\xed\x99\x95\xeb\x8c\x80", "CmdOrCtrl+Plus", {}},
      {"\xeb\xb3\xb4\xea\xb8\xb0", Row::Own, "view:zoom-out", "\xec\xb6\x95\xec\x86\x8c", "CmdOrCtrl+-", {}},
      {"\xeb\xb3\xb4\xea\xb8\xb0", Row::Own, "view:zoom-reset", "\xec\x8b\xa4\xec\xa0\x9c \xed\x81\xac\xea\xb8\xb0", "CmdOrCtrl+0", {}},
      {"\xec\x9c\x88\xeb\x8f\x84\xec\x9a\xb0", Row::Predefined, {}, "&Minimize", std::nullopt, PredefinedKind::Minimize},
      {"\xec\x9c\x88\xeb\x8f\x84\xec\x9a\xb0", Row::Predefined, {}, "Ma&ximize", std::nullopt, PredefinedKind::Maximize},
      {"\xeb\x8f\x84\xec\x9b\x80\xeb\xa7\x90", Row::Own, "help:site", "Pexo Ravude \xec\x9b\xb9\xec\x82\xac\xec\x9d\xb4\xed\x8a\xb8", std::nullopt, {}},
      {"\xeb\x8f\x84\xec\x9b\x80\xeb\xa7\x90", Row::Predefined, {}, "Pexo Ravude \xec\xa0\x95\xeb\xb3\xb4", std::nullopt, PredefinedKind::About},
      // clang-format on
  };
}

// The five submenus in order.
inline std::vector<std::string_view> bar_submenus() {
  // These names match, in the same order, the submenu field of each run of rows in bar_rows(). The
  // GTK test compares the bar's titles with this list and each row's submenu with the title it
  // sits under.
  return {"\xed\x8c\x8c\xec\x9d\xbc", "\xed\x8e\xb8\xec\xa7\x91", "\xeb\xb3\xb4\xea\xb8\xb0",
          "\xec\x9c\x88\xeb\x8f\x84\xec\x9a\xb0", "\xeb\x8f\x84\xec\x9b\x80\xeb\xa7\x90"};
}

}  // namespace pexo::menu_testing
