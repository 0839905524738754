// The program's menu bar against the product's table, and putting it up as the application menu.
#include "src/lib/menu/menu_bar.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/menu/accelerator.hpp"
#include "headless_app.hpp"
#include "menu_bar_table.hpp"
#include "src/lib/menu/menu_commands.hpp"

namespace pexo::shell {
namespace {

namespace menu = fw::menu;
using menu_testing::BarRow;

// Walks the built bar and the table in step with one running row index that never resets between
// submenus, so the table is a single flat list in submenu order, and each row also names the
// submenu it must fall in.
TEST(MenuBar, HoldsEveryRowOfTheTableInOrder) {
  const auto bar = build_menu_bar();
  ASSERT_TRUE(bar) << bar.error().message;
  const auto rows = menu_testing::bar_rows();
  const auto submenus = menu_testing::bar_submenus();
  // The submenu count is checked first so that indexing the bar's submenus below cannot run past
  // its end.
  ASSERT_EQ(bar->submenus.size(), submenus.size());
  std::size_t row = 0;
  for (std::size_t s = 0; s < submenus.size(); ++s) {
    const menu::Submenu& submenu = bar->submenus[s];
    EXPECT_EQ(submenu.label, submenus[s]);
    EXPECT_TRUE(submenu.enabled);
    for (const menu::MenuEntry& entry : submenu.entries) {
      // ASSERT ends the test before rows[row] would be read past the end when the bar holds more
      // entries than the table.
      ASSERT_LT(row, rows.size()) << "more entries than the table has";
      const BarRow& expected = rows[row++];
      // row has already been advanced here, so the trace shows a 1-based row number.
      SCOPED_TRACE(std::string(expected.submenu) + " row " + std::to_string(row));
      EXPECT_EQ(submenu.label, expected.submenu);
      switch (expected.kind) {
        case BarRow::Own: {
          const auto* item = std::get_if<menu::MenuItem>(&entry);
          ASSERT_NE(item, nullptr);
          EXPECT_EQ(item->id, expected.id);
          EXPECT_EQ(item->label, expected.label);
          EXPECT_TRUE(item->enabled);
          if (expected.accelerator) {
            // The table holds accelerator text, so it is parsed here and the parsed form is
            // compared with what the item stores.
            EXPECT_EQ(item->accelerator, *menu::parse_accelerator(*expected.accelerator));
          } else {
            EXPECT_FALSE(item->accelerator);
          }
          break;
        }
        case BarRow::Predefined: {
          const auto* item = std::get_if<menu::PredefinedItem>(&entry);
          ASSERT_NE(item, nullptr);
          EXPECT_EQ(item->kind, expected.predefined);
          EXPECT_EQ(item->label, expected.label);
          // Only the About entry carries metadata, and it must equal about_metadata() exactly;
          // every other predefined entry must carry none.
          if (item->kind == menu::PredefinedKind::About) {
            EXPECT_EQ(item->about, about_metadata());
          } else {
            EXPECT_FALSE(item->about);
          }
          break;
        }
        case BarRow::Separator:
          EXPECT_TRUE(std::holds_alternative<menu::Separator>(entry));
          break;
      }
    }
  }
  // This is the opposite check of the one inside the loop: the bar ran out of entries before the
  // table did.
  EXPECT_EQ(row, rows.size()) << "fewer entries than the table has";
}

// The expected metadata sets only name and version, so equality fails if the program fills in any
// other field.
TEST(MenuBar, AboutNamesTheProductAndVersionOnly) {
  const menu::AboutMetadata about = about_metadata();
  menu::AboutMetadata expected;
  expected.name = "Pexo Ravude";
  expected.version = "0.1.0";
  EXPECT_EQ(about, expected);
  EXPECT_EQ(menu::about_title(about), "About Pexo Ravude");
  EXPECT_EQ(menu::about_lines(about),
            (std::vector<std::string>{"Name: Pexo Ravude", "Version: 0.1.0"}));
}

class InstallMenuBar : public menu_testing::HeadlessApp {};

// Installs the bar inside the running loop, then feeds one own-item event and one predefined About
// aimed at the main window.
TEST_F(InstallMenuBar, SetsTheBarAndHandlesItsEvents) {
  std::optional<fw::headless::WindowRecord> record;
  const int code = run([&](const fw::AppHandle& app) {
    ASSERT_TRUE(install_menu_bar(app));
    EXPECT_EQ(backend->application_menu(), build_menu_bar());
    backend->simulate_menu_event("file:save");
    backend->simulate_predefined("main", menu::PredefinedKind::About);
    (void)app.post([&, app] {
      record = backend->window("main");
      app.exit(0);
    });
  });
  EXPECT_EQ(code, 0);
  ASSERT_TRUE(record);
  // The save item becomes exactly one page script, whose detail is the part of the identifier
  // after "file:".
  EXPECT_EQ(record->scripts,
            (std::vector<std::string>{
                R"(window.dispatchEvent(new CustomEvent('pexo:menu', { detail: "save" }));)"}));
  ASSERT_EQ(record->about_boxes.size(), 1u);
  EXPECT_EQ(record->about_boxes[0].title, "About Pexo Ravude");
  EXPECT_EQ(record->about_boxes[0].lines,
            (std::vector<std::string>{"Name: Pexo Ravude", "Version: 0.1.0"}));
}

// SetMenu is made to fail once, so install_menu_bar must return the backend's message as its error
// and leave no application menu set.
TEST_F(InstallMenuBar, AMenuTheLayerRefusesIsTheError) {
  const int code = run([&](const fw::AppHandle& app) {
    backend->fail_next(fw::headless::Operation::SetMenu, "menus are off");
    const auto installed = install_menu_bar(app);
    ASSERT_FALSE(installed);
    EXPECT_EQ(installed.error(), "menus are off");
    EXPECT_FALSE(backend->application_menu());
    // No listener was added: an event changes nothing.
    backend->simulate_menu_event("file:save");
    (void)app.post([&, app] {
      EXPECT_TRUE(backend->window("main")->scripts.empty());
      app.exit(0);
    });
  });
  EXPECT_EQ(code, 0);
}

}  // namespace
}  // namespace pexo::shell
