/*
 * Builds the application menu from a constant table: each submenu is a label and a list of rows,
 * build_submenu turns the rows into framework entries, and build_menu_bar wraps the submenus into
 * one menu. Own rows carry identifiers that handle_menu_event matches. Predefined rows leave the
 * action to the framework and may replace its label. Building stops at the first item, submenu or
 * menu the menu layer refuses. install_menu_bar sets the result as the application menu, then
 * registers the listener.
 */
#include "src/lib/menu/menu_bar.hpp"

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/menu/menu_item.hpp"
#include "framework/menu/predefined_item.hpp"
#include "src/lib/main_window.hpp"
#include "src/lib/menu/menu_commands.hpp"

namespace pexo::shell {
namespace {

using fw::menu::MenuEntry;
using fw::menu::PredefinedKind;

// Read only by about_metadata.
constexpr std::string_view kVersion = "0.1.0";

// One row of a submenu as the bar lists it.
struct Row {
  enum class Kind { Own, Predefined, Separator };
  Kind kind;
  std::string_view id;     // own items
  std::string_view label;  // own: the label; predefined: its own label, or empty
  std::optional<std::string_view> accelerator;
  // Meaningful only for Predefined rows; own() and separator() leave it at Quit, which
  // build_submenu never reads for them.
  PredefinedKind predefined = PredefinedKind::Quit;
};

// The id is what reaches handle_menu_event, so an id missing from its command table gives an item
// that does nothing when chosen.
constexpr Row own(std::string_view id, std::string_view label,
                  std::optional<std::string_view> accelerator) {
  return Row{Row::Kind::Own, id, label, accelerator};
}
// An empty label, the default, lets the framework use the item's own text, as the 편집 and 윈도우 rows
// do.
constexpr Row predefined(PredefinedKind kind, std::string_view label = {}) {
  return Row{Row::Kind::Predefined, {}, label, std::nullopt, kind};
}
constexpr Row separator() {
  return Row{Row::Kind::Separator, {}, {}, std::nullopt};
}

std::expected<fw::menu::Submenu, fw::Error> build_submenu(std::string_view label,
                                                          const std::vector<Row>& rows) {
  std::vector<MenuEntry> entries;
  for (const Row& row : rows) {
    switch (row.kind) {
      case Row::Kind::Own: {
        auto item = fw::menu::make_menu_item(row.id, row.label, row.accelerator);
        // The first refused item ends the build; the entries already made are dropped with the
        // vector.
        if (!item) return std::unexpected(item.error());
        entries.emplace_back(std::move(*item));
        break;
      }
      case Row::Kind::Predefined: {
        const auto own_label =
            row.label.empty() ? std::nullopt : std::optional<std::string_view>(row.label);
        // Only the About item is given metadata; every other predefined kind gets none.
        auto item = fw::menu::make_predefined_item(row.predefined, own_label,
                                                   row.predefined == PredefinedKind::About
                                                       ? std::optional(about_metadata())
                                                       : std::nullopt);
        if (!item) return std::unexpected(item.error());
        entries.emplace_back(std::move(*item));
        break;
      }
      case Row::Kind::Separator:
        entries.emplace_back(fw::menu::Separator{});
        break;
    }
  }
  return fw::menu::make_submenu(label, std::move(entries));
}

}  // namespace

fw::menu::AboutMetadata about_metadata() {
  fw::menu::AboutMetadata about;
  about.name = std::string(kProductName);
  about.version = std::string(kVersion);
  return about;
}

std::expected<fw::menu::Menu, fw::Error> build_menu_bar() {
  // "\u2026" is the one character "…", not three full stops.
  const std::vector<std::pair<std::string_view, std::vector<Row>>> bar = {
      {"파일",
       {
           own("file:new", "새 문서", "CmdOrCtrl+N"),
           own("file:open", "PC에서 열기\u2026", "CmdOrCtrl+O"),
           separator(),
           own("file:save", "저장", "CmdOrCtrl+S"),
           own("file:save-as", "다른 이름으로 저장\u2026", "CmdOrCtrl+Shift+S"),
           separator(),
           own("file:print", "인쇄\u2026", "CmdOrCtrl+P"),
           separator(),
           predefined(PredefinedKind::CloseWindow, "닫기"),
           predefined(PredefinedKind::Quit, "종료"),
       }},
      {"편집",
       {
           predefined(PredefinedKind::Undo),
           predefined(PredefinedKind::Redo),
           separator(),
           predefined(PredefinedKind::Cut),
           predefined(PredefinedKind::Copy),
           predefined(PredefinedKind::Paste),
           predefined(PredefinedKind::SelectAll),
       }},
      {"보기",
       {
           own("view:reload", "새로고침", "CmdOrCtrl+R"),
           own("view:devtools", "개발자 도구", "CmdOrCtrl+Alt+I"),
           separator(),
           own("view:zoom-in", "확대", "CmdOrCtrl+Plus"),
           own("view:zoom-out", "축소", "CmdOrCtrl+-"),
           own("view:zoom-reset", "실제 크기", "CmdOrCtrl+0"),
       }},
      {"윈도우",
       {
           predefined(PredefinedKind::Minimize),
           predefined(PredefinedKind::Maximize),
       }},
      {"도움말",
       {
           own("help:site", "Pexo Ravude 웹사이트", std::nullopt),
           predefined(PredefinedKind::About, "Pexo Ravude 정보"),
       }},
  };
  std::vector<fw::menu::Submenu> submenus;
  for (const auto& [label, rows] : bar) {
    auto submenu = build_submenu(label, rows);
    // Submenus keep the table's order; the first one that fails is returned and the rest are not
    // built.
    if (!submenu) return std::unexpected(submenu.error());
    submenus.push_back(std::move(*submenu));
  }
  return fw::menu::make_menu(std::move(submenus));
}

std::expected<void, std::string> install_menu_bar(const fw::AppHandle& app) {
  auto bar = build_menu_bar();
  // Only the error's message is passed on, so the caller sees text rather than an fw::Error.
  if (!bar) return std::unexpected(bar.error().message);
  if (auto previous = app.set_menu(std::move(*bar)); !previous) {
    return std::unexpected(previous.error().message);
  }
  // Registered only after set_menu has succeeded, so a failed install leaves no listener behind.
  app.on_menu_event(handle_menu_event);
  return {};
}

}  // namespace pexo::shell
