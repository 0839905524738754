// Keyboard accelerators of menu items: the text form "CmdOrCtrl+Shift+S" and its parsed value.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <variant>

#include "framework/core/error.hpp"

namespace pexo::fw::menu {

struct Modifiers {
  bool ctrl = false;  // also "CmdOrCtrl": the Control key on this platform
  bool shift = false;
  bool alt = false;
  bool super = false;

  friend bool operator==(const Modifiers&, const Modifiers&) = default;
};

// A letter key, by its upper-case name ("S" and "s" are the same key).
struct LetterKey {
  char upper = 'A';
  friend bool operator==(const LetterKey&, const LetterKey&) = default;
};
// A digit key of the main block, 0 to 9.
struct DigitKey {
  int value = 0;
  friend bool operator==(const DigitKey&, const DigitKey&) = default;
};
// F1 to F24.
struct FunctionKey {
  int number = 1;
  friend bool operator==(const FunctionKey&, const FunctionKey&) = default;
};
enum class NamedKey {
  Plus,
  Minus,
  Equal,
  Comma,
  Period,
  Slash,
  Backslash,
  Semicolon,
  Quote,
  Backquote,
  BracketLeft,
  BracketRight,
  Space,
  Tab,
  Enter,
  Escape,
  Backspace,
  Delete,
  Insert,
  Home,
  End,
  PageUp,
  PageDown,
  Up,
  Down,
  Left,
  Right,
};

using Key = std::variant<LetterKey, DigitKey, FunctionKey, NamedKey>;

struct Accelerator {
  Modifiers modifiers;
  Key key;

  friend bool operator==(const Accelerator&, const Accelerator&) = default;
};

// Reads "Modifier+...+Key". Modifiers (any letter case): "CmdOrCtrl",
// "CommandOrControl", "Ctrl", "Control", "Shift", "Alt", "Super", "Meta", each
// at most once. The key comes last: a letter, a digit, "F1" to "F24", "Plus"
// (the "+" key, since "+" joins the parts), "-" or "Minus", "=" or "Equal",
// one of , . / \ ; ' ` [ ], or "Space", "Tab", "Enter", "Return", "Escape",
// "Esc", "Backspace", "Delete", "Insert", "Home", "End", "PageUp", "PageDown",
// "Up", "Down", "Left", "Right". Anything else is an error that names the text.
[[nodiscard]] std::expected<Accelerator, Error> parse_accelerator(std::string_view text);

// The canonical text: modifiers in the order Ctrl, Shift, Alt, Super, then the
// key's first name above ("Ctrl+Shift+S", "Ctrl+Plus", "Ctrl+-").
[[nodiscard]] std::string to_text(const Accelerator& accelerator);

}  // namespace pexo::fw::menu
