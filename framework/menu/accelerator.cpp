/*
 * Parses accelerator text into modifiers and a key, and writes the canonical text back.
 * parse_accelerator splits the text at each "+", reads every part but the last through the
 * modifier name table, and reads the last as the key. Letters, digits and function keys are known
 * by their form; other keys come from the key name table. Every name comparison ignores ASCII
 * case. to_text walks the same key table, so the first entry for a key is the name it writes.
 */
#include "framework/menu/accelerator.hpp"

#include <array>
#include <charconv>
#include <cstddef>
#include <optional>
#include <utility>

namespace pexo::fw::menu {
namespace {

struct KeyName {
  std::string_view name;
  NamedKey key;
};

// The first name of each key is its canonical one.
constexpr std::array kKeyNames = {
    KeyName{"Plus", NamedKey::Plus},
    KeyName{"-", NamedKey::Minus},
    KeyName{"Minus", NamedKey::Minus},
    KeyName{"=", NamedKey::Equal},
    KeyName{"Equal", NamedKey::Equal},
    KeyName{",", NamedKey::Comma},
    KeyName{".", NamedKey::Period},
    KeyName{"/", NamedKey::Slash},
    KeyName{"\\", NamedKey::Backslash},
    KeyName{";", NamedKey::Semicolon},
    KeyName{"'", NamedKey::Quote},
    KeyName{"`", NamedKey::Backquote},
    KeyName{"[", NamedKey::BracketLeft},
    KeyName{"]", NamedKey::BracketRight},
    KeyName{"Space", NamedKey::Space},
    KeyName{"Tab", NamedKey::Tab},
    KeyName{"Enter", NamedKey::Enter},
    KeyName{"Return", NamedKey::Enter},
    KeyName{"Escape", NamedKey::Escape},
    KeyName{"Esc", NamedKey::Escape},
    KeyName{"Backspace", NamedKey::Backspace},
    KeyName{"Delete", NamedKey::Delete},
    KeyName{"Insert", NamedKey::Insert},
    KeyName{"Home", NamedKey::Home},
    KeyName{"End", NamedKey::End},
    KeyName{"PageUp", NamedKey::PageUp},
    KeyName{"PageDown", NamedKey::PageDown},
    KeyName{"Up", NamedKey::Up},
    KeyName{"Down", NamedKey::Down},
    KeyName{"Left", NamedKey::Left},
    KeyName{"Right", NamedKey::Right},
};

// Each alias in kModifierNames maps to one of these, and each of these maps to one flag in
// Modifiers.
enum class Modifier { Ctrl, Shift, Alt, Super };

struct ModifierName {
  std::string_view name;
  Modifier modifier;
};

constexpr std::array kModifierNames = {
    ModifierName{"CmdOrCtrl", Modifier::Ctrl}, ModifierName{"CommandOrControl", Modifier::Ctrl},
    ModifierName{"Ctrl", Modifier::Ctrl},      ModifierName{"Control", Modifier::Ctrl},
    ModifierName{"Shift", Modifier::Shift},    ModifierName{"Alt", Modifier::Alt},
    ModifierName{"Super", Modifier::Super},    ModifierName{"Meta", Modifier::Super},
};

// Returns a reference so the parser can test and set the flag in one place; Super is handled after
// the switch.
bool& flag_of(Modifiers& modifiers, Modifier modifier) {
  switch (modifier) {
    case Modifier::Ctrl:
      return modifiers.ctrl;
    case Modifier::Shift:
      return modifiers.shift;
    case Modifier::Alt:
      return modifiers.alt;
    case Modifier::Super:
      break;
  }
  return modifiers.super;
}

// Only ASCII a to z change; every other byte, including UTF-8 bytes, passes through unchanged.
char ascii_upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
  }
  return true;
}

std::optional<Modifier> modifier_named(std::string_view part) {
  for (const auto& entry : kModifierNames) {
    if (equal_ignoring_case(part, entry.name)) return entry.modifier;
  }
  return std::nullopt;
}

// Tried in order: a single letter or digit, then F and a number, then the name table. So a lone
// "F" is the letter F, and "f3" is F3.
std::optional<Key> key_named(std::string_view part) {
  if (part.size() == 1) {
    const char c = part[0];
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return LetterKey{ascii_upper(c)};
    if (c >= '0' && c <= '9') return DigitKey{c - '0'};
  }
  // The size limit allows one or two digits after the F, and part[1] != '0' turns away "F0" and
  // "F05".
  if (part.size() >= 2 && part.size() <= 3 && ascii_upper(part[0]) == 'F' && part[1] != '0') {
    int number = 0;
    const auto* end = part.data() + part.size();
    const auto [stop, error] = std::from_chars(part.data() + 1, end, number);
    // stop == end turns away trailing text such as "F1x"; "F25" fails the range and falls through
    // to the table, where it is not found.
    if (error == std::errc() && stop == end && number >= 1 && number <= 24) {
      return FunctionKey{number};
    }
  }
  for (const auto& entry : kKeyNames) {
    if (equal_ignoring_case(part, entry.name)) return entry.key;
  }
  return std::nullopt;
}

Error invalid(std::string_view text, std::string_view reason) {
  return Error{"invalid accelerator `" + std::string(text) + "`: " + std::string(reason)};
}

}  // namespace

// "Ctrl+Shift+S" is read as the modifier "Ctrl", the modifier "Shift", then "S", which has no "+"
// after it and so must be the key.
std::expected<Accelerator, Error> parse_accelerator(std::string_view text) {
  if (text.empty()) return std::unexpected(invalid(text, "it is empty"));
  Modifiers modifiers;
  std::string_view rest = text;
  for (;;) {
    const std::size_t plus = rest.find('+');
    const std::string_view part = rest.substr(0, plus);
    // Catches a leading, doubled or trailing "+": for "Ctrl+", rest is empty after "Ctrl", so the
    // part is empty. This is why the "+" key must be written "Plus".
    if (part.empty()) return std::unexpected(invalid(text, "a part between \"+\" is empty"));
    if (plus == std::string_view::npos) {
      const auto key = key_named(part);
      if (key) return Accelerator{modifiers, *key};
      // A modifier in the last place, as in "Ctrl+Shift", gets its own message.
      if (modifier_named(part)) return std::unexpected(invalid(text, "no key after the modifiers"));
      return std::unexpected(invalid(text, "unknown key `" + std::string(part) + "`"));
    }
    const auto modifier = modifier_named(part);
    if (!modifier) {
      return std::unexpected(invalid(text, "unknown modifier `" + std::string(part) + "`"));
    }
    bool& flag = flag_of(modifiers, *modifier);
    // Aliases share one flag, so "Ctrl+Control+S" counts as a repeat.
    if (flag) {
      return std::unexpected(invalid(text, "modifier `" + std::string(part) + "` given twice"));
    }
    flag = true;
    // Skips the part and its "+".
    rest.remove_prefix(plus + 1);
  }
}

// Modifiers always come out in a fixed order, so "Shift+Ctrl+S" is written "Ctrl+Shift+S", and
// "CmdOrCtrl" comes out as "Ctrl".
std::string to_text(const Accelerator& accelerator) {
  std::string text;
  const Modifiers& m = accelerator.modifiers;
  if (m.ctrl) text += "Ctrl+";
  if (m.shift) text += "Shift+";
  if (m.alt) text += "Alt+";
  if (m.super) text += "Super+";
  struct Namer {
    std::string& out;
    void operator()(LetterKey key) const { out += key.upper; }
    void operator()(DigitKey key) const { out += static_cast<char>('0' + key.value); }
    void operator()(FunctionKey key) const { out += "F" + std::to_string(key.number); }
    // The first entry that matches gives the name: Enter rather than Return, and "-" rather than
    // Minus.
    void operator()(NamedKey key) const {
      for (const auto& entry : kKeyNames) {
        if (entry.key == key) {
          out += entry.name;
          return;
        }
      }
    }
  };
  std::visit(Namer{text}, accelerator.key);
  return text;
}

}  // namespace pexo::fw::menu
