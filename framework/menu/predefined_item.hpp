// Menu items whose action the menu layer carries out itself: close, quit, editing, window, about.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "framework/core/error.hpp"
#include "framework/menu/about_metadata.hpp"
#include "framework/menu/accelerator.hpp"

namespace pexo::fw::menu {

enum class PredefinedKind {
  CloseWindow,  // the close request of the window that shows the menu, as its close button
  Quit,         // the event loop ends with exit code 0
  Undo,         // the editing items send their keystroke to the focused webview
  Redo,
  Cut,
  Copy,
  Paste,
  SelectAll,
  Minimize,  // the window that shows the menu
  Maximize,
  About,  // a message box with the about metadata
};

struct PredefinedItem {
  PredefinedKind kind = PredefinedKind::Quit;
  std::string label;                   // "&" marks the mnemonic
  std::optional<AboutMetadata> about;  // the about item's only

  friend bool operator==(const PredefinedItem&, const PredefinedItem&) = default;
};

// The menu layer's own label: "Close Window", "Quit", "Undo", "Redo", "Cu&t",
// "&Copy", "&Paste", "Select &All", "&Minimize", "Ma&ximize", and for about
// "About " and the metadata's name ("About" without one).
[[nodiscard]] std::string default_label(PredefinedKind kind,
                                        const std::optional<AboutMetadata>& about = std::nullopt);

// The keystroke an editing item sends to the focused webview (Ctrl+Z, Ctrl+Y,
// Ctrl+X, Ctrl+C, Ctrl+V, Ctrl+A); none for the other kinds. The menu shows
// it as the item's shortcut but does not bind it: the key pressed on the
// keyboard reaches the webview by itself.
[[nodiscard]] std::optional<Accelerator> injected_keystroke(PredefinedKind kind);

// The kind's name in the code ("CloseWindow"), for messages and tests.
[[nodiscard]] std::string_view kind_name(PredefinedKind kind);

// `label` none: the default label. Metadata belongs to the about item alone;
// an about item without it shows an empty box titled "About".
[[nodiscard]] std::expected<PredefinedItem, Error> make_predefined_item(
    PredefinedKind kind, std::optional<std::string_view> label = std::nullopt,
    std::optional<AboutMetadata> about = std::nullopt);

}  // namespace pexo::fw::menu
