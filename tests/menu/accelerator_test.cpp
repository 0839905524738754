// The accelerator syntax: what it reads, its canonical text and its errors.
#include "framework/menu/accelerator.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pexo::fw::menu {
namespace {

// Each case gives the text, the accelerator it reads as, and its canonical text. Modifier
// spellings fold together: CmdOrCtrl, CommandOrControl, Control and ctrl all set ctrl, and Meta
// sets super. Letters are upper-cased. The canonical text orders the modifiers Ctrl, Shift, Alt,
// Super, whatever order they were written in.
TEST(Accelerator, ReadsModifiersAndKeys) {
  struct Case {
    std::string text;
    Accelerator expected;
    std::string canonical;
  };
  const Modifiers ctrl{.ctrl = true};
  const Modifiers ctrl_shift{.ctrl = true, .shift = true};
  const Modifiers ctrl_alt{.ctrl = true, .alt = true};
  // Minus, Equal and Slash print as their symbols, but Plus stays spelled out, since a bare +
  // would read as a separator (Ctrl++ is refused below). Return and Esc print as Enter and Escape.
  const std::vector<Case> cases = {
      {"CmdOrCtrl+N", {ctrl, LetterKey{'N'}}, "Ctrl+N"},
      {"CmdOrCtrl+Shift+S", {ctrl_shift, LetterKey{'S'}}, "Ctrl+Shift+S"},
      {"CmdOrCtrl+Alt+I", {ctrl_alt, LetterKey{'I'}}, "Ctrl+Alt+I"},
      {"CmdOrCtrl+Plus", {ctrl, NamedKey::Plus}, "Ctrl+Plus"},
      {"CmdOrCtrl+-", {ctrl, NamedKey::Minus}, "Ctrl+-"},
      {"CmdOrCtrl+0", {ctrl, DigitKey{0}}, "Ctrl+0"},
      {"CommandOrControl+o", {ctrl, LetterKey{'O'}}, "Ctrl+O"},
      {"Control+Minus", {ctrl, NamedKey::Minus}, "Ctrl+-"},
      {"ctrl+=", {ctrl, NamedKey::Equal}, "Ctrl+="},
      {"Shift+Ctrl+Equal", {ctrl_shift, NamedKey::Equal}, "Ctrl+Shift+="},
      {"F5", {{}, FunctionKey{5}}, "F5"},
      {"Alt+F24", {{.alt = true}, FunctionKey{24}}, "Alt+F24"},
      {"Super+Space", {{.super = true}, NamedKey::Space}, "Super+Space"},
      {"Meta+Return", {{.super = true}, NamedKey::Enter}, "Super+Enter"},
      {"Esc", {{}, NamedKey::Escape}, "Escape"},
      {"Ctrl+PageDown", {ctrl, NamedKey::PageDown}, "Ctrl+PageDown"},
      {"Ctrl+/", {ctrl, NamedKey::Slash}, "Ctrl+/"},
      {"Ctrl+9", {ctrl, DigitKey{9}}, "Ctrl+9"},
      {"F", {{}, LetterKey{'F'}}, "F"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto parsed = parse_accelerator(c.text);
    ASSERT_TRUE(parsed) << parsed.error().message;
    EXPECT_EQ(*parsed, c.expected);
    EXPECT_EQ(to_text(*parsed), c.canonical);
    // The canonical text reads back as the same accelerator.
    EXPECT_EQ(parse_accelerator(to_text(*parsed)), parsed);
  }
}

// The text splits at each +. An empty part is refused, the last part must be a key, and every
// earlier part must be a modifier. So Ctrl+S+Shift reads S as an unknown modifier, and Ctrl+Shift
// has no key.
TEST(Accelerator, RejectsWhatItCannotReadWithTheReason) {
  struct Case {
    std::string text;
    std::string message;
  };
  // Function keys run from F1 to F24 with no leading zero, and spaces are not trimmed. Aliases
  // count as the same modifier, so Ctrl with CmdOrCtrl is a repeat, and the message names the
  // later spelling.
  const std::vector<Case> cases = {
      {"", "invalid accelerator ``: it is empty"},
      {"CmdOrCtrl+", "invalid accelerator `CmdOrCtrl+`: a part between \"+\" is empty"},
      {"+S", "invalid accelerator `+S`: a part between \"+\" is empty"},
      {"Ctrl++", "invalid accelerator `Ctrl++`: a part between \"+\" is empty"},
      {"Ctrl+Shift", "invalid accelerator `Ctrl+Shift`: no key after the modifiers"},
      {"Alt+Super+Meta", "invalid accelerator `Alt+Super+Meta`: no key after the modifiers"},
      {"Ctrl+S+Shift", "invalid accelerator `Ctrl+S+Shift`: unknown modifier `S`"},
      {"Hyper+S", "invalid accelerator `Hyper+S`: unknown modifier `Hyper`"},
      {"Ctrl+F25", "invalid accelerator `Ctrl+F25`: unknown key `F25`"},
      {"Ctrl+F0", "invalid accelerator `Ctrl+F0`: unknown key `F0`"},
      {"Ctrl+F01", "invalid accelerator `Ctrl+F01`: unknown key `F01`"},
      {"Ctrl+SS", "invalid accelerator `Ctrl+SS`: unknown key `SS`"},
      {"Ctrl+ S", "invalid accelerator `Ctrl+ S`: unknown key ` S`"},
      {"Ctrl+\xc3\xa9", "invalid accelerator `Ctrl+\xc3\xa9`: unknown key `\xc3\xa9`"},
      {"Ctrl+CmdOrCtrl+S",
       "invalid accelerator `Ctrl+CmdOrCtrl+S`: modifier `CmdOrCtrl` given twice"},
      {"Super+Meta+S", "invalid accelerator `Super+Meta+S`: modifier `Meta` given twice"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto parsed = parse_accelerator(c.text);
    // The streamed text is evaluated only when the assertion fails, that is when a value was
    // parsed, so the dereference never meets an error.
    ASSERT_FALSE(parsed) << to_text(*parsed);
    EXPECT_EQ(parsed.error().message, c.message);
  }
}

TEST(Accelerator, EveryKeyHasACanonicalTextThatReadsBack) {
  std::vector<Key> keys;
  for (char c = 'A'; c <= 'Z'; ++c) keys.emplace_back(LetterKey{c});
  for (int d = 0; d <= 9; ++d) keys.emplace_back(DigitKey{d});
  for (int f = 1; f <= 24; ++f) keys.emplace_back(FunctionKey{f});
  // Covers the NamedKey values 0 through Right, relying on the enumerators running without gaps
  // with Right as the last. All four modifiers are set so that the full canonical prefix is
  // checked.
  for (int k = 0; k <= static_cast<int>(NamedKey::Right); ++k) {
    keys.emplace_back(static_cast<NamedKey>(k));
  }
  for (const Key& key : keys) {
    const Accelerator accelerator{{.ctrl = true, .shift = true, .alt = true, .super = true}, key};
    const std::string text = to_text(accelerator);
    SCOPED_TRACE(text);
    EXPECT_TRUE(text.starts_with("Ctrl+Shift+Alt+Super+"));
    EXPECT_GT(text.size(), std::string("Ctrl+Shift+Alt+Super+").size());
    EXPECT_EQ(parse_accelerator(text), accelerator);
  }
}

}  // namespace
}  // namespace pexo::fw::menu
