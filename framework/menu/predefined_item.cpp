/*
 * Supplies the fixed data of predefined menu items: default labels with their mnemonic marks, the
 * keystroke each editing kind maps to, and a name for messages. make_predefined_item rejects about
 * metadata on any kind but About. It then checks a given label and every about text as menu text,
 * and only after that fills the item, using default_label when no label is given.
 */
#include "framework/menu/predefined_item.hpp"

#include <utility>

#include "framework/menu/menu_text.hpp"

namespace pexo::fw::menu {

std::string default_label(PredefinedKind kind, const std::optional<AboutMetadata>& about) {
  switch (kind) {
    case PredefinedKind::CloseWindow:
      return "Close Window";
    case PredefinedKind::Quit:
      return "Quit";
    case PredefinedKind::Undo:
      return "Undo";
    case PredefinedKind::Redo:
      return "Redo";
    case PredefinedKind::Cut:
      return "Cu&t";
    case PredefinedKind::Copy:
      return "&Copy";
    case PredefinedKind::Paste:
      return "&Paste";
    case PredefinedKind::SelectAll:
      return "Select &All";
    case PredefinedKind::Minimize:
      return "&Minimize";
    case PredefinedKind::Maximize:
      return "Ma&ximize";
    case PredefinedKind::About:
      // A name such as "R&D" must not turn into a mnemonic.
      if (about && about->name) {
        std::string escaped;
        for (const char c : *about->name)
          escaped += c == '&' ? std::string("&&") : std::string(1, c);
        return "About " + escaped;
      }
      return "About";
  }
  // Reached only for a value outside the enumerators.
  return {};
}

// Each editing kind maps to Control and a letter, for example Copy to Ctrl+C; the other kinds have
// no keystroke.
std::optional<Accelerator> injected_keystroke(PredefinedKind kind) {
  const auto ctrl = [](char letter) {
    return Accelerator{Modifiers{.ctrl = true}, LetterKey{letter}};
  };
  switch (kind) {
    case PredefinedKind::Undo:
      return ctrl('Z');
    case PredefinedKind::Redo:
      return ctrl('Y');
    case PredefinedKind::Cut:
      return ctrl('X');
    case PredefinedKind::Copy:
      return ctrl('C');
    case PredefinedKind::Paste:
      return ctrl('V');
    case PredefinedKind::SelectAll:
      return ctrl('A');
    case PredefinedKind::CloseWindow:
    case PredefinedKind::Quit:
    case PredefinedKind::Minimize:
    case PredefinedKind::Maximize:
    case PredefinedKind::About:
      return std::nullopt;
  }
  // Reached only for a value outside the enumerators.
  return std::nullopt;
}

std::string_view kind_name(PredefinedKind kind) {
  switch (kind) {
    case PredefinedKind::CloseWindow:
      return "CloseWindow";
    case PredefinedKind::Quit:
      return "Quit";
    case PredefinedKind::Undo:
      return "Undo";
    case PredefinedKind::Redo:
      return "Redo";
    case PredefinedKind::Cut:
      return "Cut";
    case PredefinedKind::Copy:
      return "Copy";
    case PredefinedKind::Paste:
      return "Paste";
    case PredefinedKind::SelectAll:
      return "SelectAll";
    case PredefinedKind::Minimize:
      return "Minimize";
    case PredefinedKind::Maximize:
      return "Maximize";
    case PredefinedKind::About:
      return "About";
  }
  // Reached only for a value outside the enumerators.
  return "?";
}

std::expected<PredefinedItem, Error> make_predefined_item(PredefinedKind kind,
                                                          std::optional<std::string_view> label,
                                                          std::optional<AboutMetadata> about) {
  // The error names the kind, as in "about metadata given to the predefined item Quit".
  if (about && kind != PredefinedKind::About) {
    return std::unexpected(
        Error{"about metadata given to the predefined item " + std::string(kind_name(kind))});
  }
  // A label that is given is used as it stands, so any "&" in it marks a mnemonic; only the About
  // name in the default label is escaped.
  if (label) {
    if (auto checked = check_menu_text("label", *label); !checked) {
      return std::unexpected(checked.error());
    }
  }
  if (about) {
    // Covers each optional text field; the authors vector is checked after this loop.
    for (const auto* field :
         {&about->name, &about->version, &about->short_version, &about->comments, &about->copyright,
          &about->license, &about->website, &about->website_label, &about->credits}) {
      if (!*field) continue;
      if (auto checked = check_menu_text("about text", **field); !checked) {
        return std::unexpected(checked.error());
      }
    }
    for (const auto& author : about->authors) {
      if (auto checked = check_menu_text("about text", author); !checked) {
        return std::unexpected(checked.error());
      }
    }
  }
  PredefinedItem item;
  item.kind = kind;
  // default_label reads about here, before the next line moves it into the item.
  item.label = label ? std::string(*label) : default_label(kind, about);
  item.about = std::move(about);
  return item;
}

}  // namespace pexo::fw::menu
