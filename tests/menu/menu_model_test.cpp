// The menu model: mnemonic labels, predefined items, the about box's text, building items and
// menus.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "framework/menu/about_metadata.hpp"
#include "framework/menu/menu.hpp"
#include "framework/menu/menu_item.hpp"
#include "framework/menu/mnemonic_label.hpp"
#include "framework/menu/predefined_item.hpp"

namespace pexo::fw::menu {
namespace {

// A single "&" marks the character after it and is removed; "&&" stands for a literal "&"; the
// mnemonic is a byte offset into the cleaned text.
TEST(MnemonicLabel, AmpersandMarksTheLetterAndUnderscoresStayLiteral) {
  struct Case {
    std::string label;
    std::string text;
    std::optional<std::size_t> mnemonic;
    std::string underscored;
  };
  // Traces: in "R&&&D", "&&" becomes "&" and the following "&D" marks D at offset 2 of "R&D"; a
  // trailing "&" with nothing after it stays as text; in the multibyte case the mark follows a
  // three-byte character, so the offset is 3.
  const std::vector<Case> cases = {
      {"Cu&t", "Cut", 2, "Cu_t"},
      {"&Copy", "Copy", 0, "_Copy"},
      {"Select &All", "Select All", 7, "Select _All"},
      {"Ma&ximize", "Maximize", 2, "Ma_ximize"},
      {"Undo", "Undo", std::nullopt, "Undo"},
      {"Save && Close", "Save & Close", std::nullopt, "Save & Close"},
      {"R&&&D", "R&D", 2, "R&_D"},
      {"snake_case", "snake_case", std::nullopt, "snake__case"},
      {"&snake_case", "snake_case", 0, "_snake__case"},
      {"a&_b", "a_b", 1, "a__b"},  // "_" cannot carry the mark
      {"&A&B", "AB", 0, "_AB"},    // the first mark counts
      {"end&", "end&", std::nullopt, "end&"},
      {"\xed\x8c\x8c&\xec\x9d\xbc", "\xed\x8c\x8c\xec\x9d\xbc", 3, "\xed\x8c\x8c_\xec\x9d\xbc"},
      {"PC\xec\x97\x90\xec\x84\x9c \xec\x97\xb4\xea\xb8\xb0\xe2\x80\xa6",
       "PC\xec\x97\x90\xec\x84\x9c \xec\x97\xb4\xea\xb8\xb0\xe2\x80\xa6", std::nullopt,
       "PC\xec\x97\x90\xec\x84\x9c \xec\x97\xb4\xea\xb8\xb0\xe2\x80\xa6"},
      {"", "", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const MnemonicLabel parsed = parse_mnemonic_label(c.label);
    EXPECT_EQ(parsed.text, c.text);
    EXPECT_EQ(parsed.mnemonic, c.mnemonic);
    // In the underscore form every literal "_" is doubled and a single "_" is put before the
    // marked character, as in "&snake_case" giving "_snake__case".
    EXPECT_EQ(underscore_form(parsed), c.underscored);
  }
}

// Only Cut, Copy, Paste, Select All, Minimize and Maximize have a mnemonic in their default label,
// and only the six edit kinds inject a keystroke.
TEST(PredefinedItem, DefaultLabelsAndKeystrokes) {
  struct Case {
    PredefinedKind kind;
    std::string label;
    std::optional<std::string> keystroke;
  };
  const std::vector<Case> cases = {
      {PredefinedKind::CloseWindow, "Close Window", std::nullopt},
      {PredefinedKind::Quit, "Quit", std::nullopt},
      {PredefinedKind::Undo, "Undo", "Ctrl+Z"},
      {PredefinedKind::Redo, "Redo", "Ctrl+Y"},
      {PredefinedKind::Cut, "Cu&t", "Ctrl+X"},
      {PredefinedKind::Copy, "&Copy", "Ctrl+C"},
      {PredefinedKind::Paste, "&Paste", "Ctrl+V"},
      {PredefinedKind::SelectAll, "Select &All", "Ctrl+A"},
      {PredefinedKind::Minimize, "&Minimize", std::nullopt},
      {PredefinedKind::Maximize, "Ma&ximize", std::nullopt},
      {PredefinedKind::About, "About", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(kind_name(c.kind)));
    const auto item = make_predefined_item(c.kind);
    ASSERT_TRUE(item) << item.error().message;
    EXPECT_EQ(item->kind, c.kind);
    EXPECT_EQ(item->label, c.label);
    // default_label must agree with the label make_predefined_item uses when none is given.
    EXPECT_EQ(item->label, default_label(c.kind));
    EXPECT_FALSE(item->about);
    const auto keystroke = injected_keystroke(c.kind);
    // Keystrokes are compared as text through to_text; a kind without a keystroke must give none.
    EXPECT_EQ(keystroke ? std::optional(to_text(*keystroke)) : std::nullopt, c.keystroke);
  }
}

TEST(PredefinedItem, OwnLabelsAboutMetadataAndErrors) {
  // An explicit label replaces the default, and a multibyte label is kept byte for byte.
  const auto quit = make_predefined_item(PredefinedKind::Quit, "\xec\xa2\x85\xeb\xa3\x8c");
  ASSERT_TRUE(quit);
  EXPECT_EQ(quit->label, "\xec\xa2\x85\xeb\xa3\x8c");

  AboutMetadata about;
  about.name = "R&D Office";
  about.version = "0.1.0";
  const auto about_item = make_predefined_item(PredefinedKind::About, std::nullopt, about);
  ASSERT_TRUE(about_item);
  // The name is shown as it stands, not as a mnemonic.
  EXPECT_EQ(about_item->label, "About R&&D Office");
  EXPECT_EQ(parse_mnemonic_label(about_item->label).text, "About R&D Office");
  EXPECT_EQ(about_item->about, about);

  // About metadata is accepted only for the About kind; for any other kind the error names that
  // kind.
  const auto misplaced = make_predefined_item(PredefinedKind::Copy, std::nullopt, about);
  ASSERT_FALSE(misplaced);
  EXPECT_EQ(misplaced.error().message, "about metadata given to the predefined item Copy");

  const auto bad_label = make_predefined_item(PredefinedKind::Quit, "\xff");
  ASSERT_FALSE(bad_label);
  EXPECT_EQ(bad_label.error().message, "menu label is not valid UTF-8");

  AboutMetadata bad_about;
  // The length of 3 keeps the embedded NUL; a NUL in any about text, here the second author, is
  // refused.
  bad_about.authors = {"ok", std::string("a\0b", 3)};
  const auto bad_author = make_predefined_item(PredefinedKind::About, std::nullopt, bad_about);
  ASSERT_FALSE(bad_author);
  EXPECT_EQ(bad_author.error().message, "menu about text holds a NUL character");
}

// Empty metadata gives the plain title "About" and no lines; each field that is set adds one line.
TEST(AboutMetadata, OneLinePerPresentField) {
  AboutMetadata about;
  EXPECT_EQ(about_title(about), "About");
  EXPECT_TRUE(about_lines(about).empty());

  about.name = "Pexo Ravude";
  about.version = "0.1.0";
  EXPECT_EQ(about_title(about), "About Pexo Ravude");
  EXPECT_EQ(about_lines(about), (std::vector<std::string>{"Name: Pexo Ravude", "Version: 0.1.0"}));

  AboutMetadata full;
  full.version = "2";
  full.short_version = "2b";
  full.authors = {"Kim", "Lee"};
  full.comments = "c";
  full.copyright = "(c)";
  full.license = "MIT";
  full.website = "https://example.com";
  full.website_label = "home";
  full.credits = "all";
  EXPECT_EQ(about_lines(full),
            (std::vector<std::string>{"Version: 2", "Short version: 2b", "Authors: Kim, Lee",
                                      "Comments: c", "Copyright: (c)", "License: MIT",
                                      "Website: https://example.com (home)", "Credits: all"}));
  full.website_label.reset();
  // Index 6 is the Website line because no name is set; without a label the parentheses are
  // dropped.
  EXPECT_EQ(about_lines(full)[6], "Website: https://example.com");
}

TEST(MenuItem, BuildsOrNamesWhatIsWrong) {
  const auto save = make_menu_item("file:save", "\xec\xa0\x80\xec\x9e\xa5", "CmdOrCtrl+S");
  ASSERT_TRUE(save) << save.error().message;
  EXPECT_EQ(save->id, "file:save");
  EXPECT_EQ(save->label, "\xec\xa0\x80\xec\x9e\xa5");
  ASSERT_TRUE(save->accelerator);
  // The CmdOrCtrl modifier is written as Ctrl in the accelerator's text form.
  EXPECT_EQ(to_text(*save->accelerator), "Ctrl+S");
  EXPECT_TRUE(save->enabled);

  const auto plain = make_menu_item("help:site", "site");
  ASSERT_TRUE(plain);
  EXPECT_FALSE(plain->accelerator);

  struct Case {
    std::string id;
    std::string label;
    std::optional<std::string> accelerator;
    std::string message;
  };
  // The identifier is checked for emptiness and then for UTF-8, three malformed byte sequences are
  // refused as labels, and accelerator errors quote the given text in backticks, even when that
  // text is empty.
  const std::vector<Case> cases = {
      {"", "x", std::nullopt, "menu item identifier is empty"},
      {"a\xc0\xaf", "x", std::nullopt, "menu identifier is not valid UTF-8"},
      {"a", "\xed\xa0\x80", std::nullopt, "menu label is not valid UTF-8"},  // a surrogate
      {"a", "\xe2\x80", std::nullopt, "menu label is not valid UTF-8"},      // cut short
      {"a", "\xf4\x90\x80\x80", std::nullopt, "menu label is not valid UTF-8"},
      {"a", "x", "CmdOrCtrl+Shift",
       "invalid accelerator `CmdOrCtrl+Shift`: no key after the modifiers"},
      {"a", "x", "", "invalid accelerator ``: it is empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const auto item = c.accelerator ? make_menu_item(c.id, c.label, *c.accelerator)
                                    : make_menu_item(c.id, c.label);
    ASSERT_FALSE(item);
    EXPECT_EQ(item.error().message, c.message);
  }
}

// make_menu keeps both submenu and entry order, and identifiers must be unique across the whole
// menu: a clash between two different submenus is refused.
TEST(Menu, KeepsOrderAndRefusesAnIdentifierTwice) {
  auto first = make_submenu("A", {*make_menu_item("a:1", "one"), Separator{},
                                  *make_predefined_item(PredefinedKind::Quit)});
  auto second = make_submenu("B", {*make_menu_item("b:1", "two")});
  ASSERT_TRUE(first && second);
  const auto menu = make_menu({*first, *second});
  ASSERT_TRUE(menu);
  ASSERT_EQ(menu->submenus.size(), 2u);
  EXPECT_EQ(menu->submenus[0].label, "A");
  ASSERT_EQ(menu->submenus[0].entries.size(), 3u);
  EXPECT_TRUE(std::holds_alternative<MenuItem>(menu->submenus[0].entries[0]));
  EXPECT_TRUE(std::holds_alternative<Separator>(menu->submenus[0].entries[1]));
  EXPECT_TRUE(std::holds_alternative<PredefinedItem>(menu->submenus[0].entries[2]));
  EXPECT_EQ(menu->submenus[1].label, "B");

  auto clash = make_submenu("C", {*make_menu_item("a:1", "again")});
  ASSERT_TRUE(clash);
  const auto twice = make_menu({*first, *clash});
  ASSERT_FALSE(twice);
  EXPECT_EQ(twice.error().message, "menu item identifier `a:1` is used twice");

  // Submenu labels get the same UTF-8 check, even when the submenu has no entries.
  const auto bad = make_submenu("\x80", {});
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message, "menu label is not valid UTF-8");
}

}  // namespace
}  // namespace pexo::fw::menu
