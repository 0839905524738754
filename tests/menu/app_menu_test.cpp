// The application menu on the headless backend: setting it, its events, and its predefined items.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "framework/backends/headless/headless_backend.hpp"
#include "framework/core/builder.hpp"
#include "framework/core/webview_window.hpp"
#include "framework/menu/menu.hpp"

namespace pexo::fw {
namespace {

using headless::HeadlessBackend;
using menu::PredefinedKind;

// Wraps the entries in one submenu titled M inside an otherwise empty menu. Menus are compared by
// value, so two calls with equal entries give equal menus.
menu::Menu menu_of(std::vector<menu::MenuEntry> entries) {
  auto submenu = menu::make_submenu("M", std::move(entries));
  EXPECT_TRUE(submenu);
  auto made = menu::make_menu({std::move(*submenu)});
  EXPECT_TRUE(made);
  return std::move(*made);
}

// The id doubles as the label.
menu::Menu one_item(std::string id) {
  return menu_of({*menu::make_menu_item(id, id)});
}

menu::Menu every_predefined_item() {
  std::vector<menu::MenuEntry> entries;
  // Makes one item of each kind from 0 through About, relying on About being the last enumerator.
  // About gets name Test and version 1.2.3, which the about-box test expects to see.
  for (int k = 0; k <= static_cast<int>(PredefinedKind::About); ++k) {
    const auto kind = static_cast<PredefinedKind>(k);
    std::optional<menu::AboutMetadata> about;
    if (kind == PredefinedKind::About) {
      about.emplace();
      about->name = "Test";
      about->version = "1.2.3";
    }
    entries.emplace_back(*menu::make_predefined_item(kind, std::nullopt, about));
  }
  return menu_of(std::move(entries));
}

// An application on the headless backend whose setup hook runs `setup` after
// opening the window "main".
class AppMenu : public ::testing::Test {
 protected:
  // Builds and runs a fresh application on each call. app_ is reset first, so the earlier
  // application goes before a new backend is made. backend points into the backend the Builder
  // takes, and it stays usable after run because app_ keeps the application.
  int run(std::function<void(const AppHandle&)> setup) {
    app_.reset();
    auto owned = std::make_unique<HeadlessBackend>();
    backend = owned.get();
    Builder builder;
    builder.backend(std::move(owned));
    builder.setup(
        [setup = std::move(setup)](const AppHandle& app) -> std::expected<void, std::string> {
          WindowSettings settings;
          settings.label = "main";
          settings.url = "http://localhost:3000/dashboard";
          auto window = WebviewWindow::create(app, settings);
          // A failure to open main fails the setup with the window error's message, before setup
          // runs.
          if (!window) return std::unexpected(window.error().message);
          setup(app);
          return {};
        });
    AppManifest manifest;
    manifest.settings.product_name = "Test";
    manifest.settings.identifier = "com.example.menu-test";
    auto app = builder.build(std::move(manifest));
    if (!app) {
      ADD_FAILURE() << app.error().message();
      // -1 marks a build that failed, and ADD_FAILURE records the reason.
      return -1;
    }
    // Kept after its run, so that the backend can still be inspected.
    app_.emplace(std::move(*app));
    return app_->run();
  }

  // Not owning: the application in app_ holds the backend.
  HeadlessBackend* backend = nullptr;

 private:
  std::optional<App> app_;
};

// set_menu returns the menu it replaced, which is empty the first time.
TEST_F(AppMenu, SetMenuShowsItAndGivesBackThePreviousOne) {
  const int code = run([&](const AppHandle& app) {
    const auto first = app.set_menu(one_item("a:1"));
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->has_value());
    EXPECT_EQ(backend->application_menu(), one_item("a:1"));

    const auto second = app.set_menu(one_item("b:1"));
    ASSERT_TRUE(second);
    EXPECT_EQ(*second, one_item("a:1"));
    EXPECT_EQ(backend->application_menu(), one_item("b:1"));

    // A refused menu leaves the one shown in place, and it is what the next set replaces.
    backend->fail_next(headless::Operation::SetMenu, "no menu today");
    const auto refused = app.set_menu(one_item("c:1"));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "no menu today");
    EXPECT_EQ(backend->application_menu(), one_item("b:1"));
    const auto third = app.set_menu(one_item("d:1"));
    ASSERT_TRUE(third);
    EXPECT_EQ(*third, one_item("b:1"));

    std::optional<std::expected<std::optional<menu::Menu>, Error>> elsewhere;
    // Called from a thread other than the main one, set_menu is refused with its own message.
    std::thread([&] { elsewhere = app.set_menu(one_item("e:1")); }).join();
    ASSERT_TRUE(elsewhere && !*elsewhere);
    EXPECT_EQ(elsewhere->error().message, "the application menu is set on the main thread only");
    // Three changes reached the backend (a, b and d); the refused menu and the call from the other
    // thread count for nothing.
    EXPECT_EQ(backend->menu_changes(), 3);
    app.exit(0);
  });
  EXPECT_EQ(code, 0);
}

// Listeners 1 and 2 are added on the main thread and listener 3 from another thread. For each
// event, all three hear it in the order they were added, and on the main thread.
TEST_F(AppMenu, EveryListenerHearsEveryEventOnTheMainThreadInOrder) {
  struct Heard {
    int listener;
    std::string id;
    bool main_thread;
  };
  std::vector<Heard> heard;
  const int code = run([&](const AppHandle& app) {
    ASSERT_TRUE(app.set_menu(one_item("file:save")));
    for (int listener : {1, 2}) {
      app.on_menu_event([&heard, listener](const AppHandle& from, const menu::MenuEvent& event) {
        heard.push_back({listener, event.id, from.on_main_thread()});
      });
    }
    // Added from another thread: hears the events from now on too.
    std::thread([&] {
      app.on_menu_event([&heard](const AppHandle& from, const menu::MenuEvent& event) {
        heard.push_back({3, event.id, from.on_main_thread()});
      });
    }).join();
    backend->simulate_menu_event("file:save");
    // The id reaches the listeners exactly as given, upper case and all.
    backend->simulate_menu_event("FILE:SAVE");
    app.exit(0);
  });
  EXPECT_EQ(code, 0);
  ASSERT_EQ(heard.size(), 6u);
  const std::vector<std::pair<int, std::string>> expected = {{1, "file:save"}, {2, "file:save"},
                                                             {3, "file:save"}, {1, "FILE:SAVE"},
                                                             {2, "FILE:SAVE"}, {3, "FILE:SAVE"}};
  for (std::size_t i = 0; i < heard.size(); ++i) {
    EXPECT_EQ(heard[i].listener, expected[i].first);
    EXPECT_EQ(heard[i].id, expected[i].second);
    EXPECT_TRUE(heard[i].main_thread);
  }
}

// Each editing item sends its shortcut as a keystroke to the window. Minimize and Maximize count
// requests, with Maximize sent twice. About opens a box built from the menu's metadata.
TEST_F(AppMenu, EditingWindowAndAboutItemsActOnTheWindow) {
  std::optional<headless::WindowRecord> record;
  const int code = run([&](const AppHandle& app) {
    ASSERT_TRUE(app.set_menu(every_predefined_item()));
    for (auto kind :
         {PredefinedKind::Undo, PredefinedKind::Redo, PredefinedKind::Cut, PredefinedKind::Copy,
          PredefinedKind::Paste, PredefinedKind::SelectAll, PredefinedKind::Minimize,
          PredefinedKind::Maximize, PredefinedKind::Maximize, PredefinedKind::About}) {
      backend->simulate_predefined("main", kind);
    }
    (void)app.post([&, app] {
      // The record is read in a task posted to the loop after the simulated items, with app copied
      // into the task rather than taken by reference.
      record = backend->window("main");
      app.exit(0);
    });
  });
  EXPECT_EQ(code, 0);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->keystrokes,
            (std::vector<std::string>{"Ctrl+Z", "Ctrl+Y", "Ctrl+X", "Ctrl+C", "Ctrl+V", "Ctrl+A"}));
  EXPECT_EQ(record->minimize_requests, 1);
  EXPECT_EQ(record->maximize_requests, 2);
  ASSERT_EQ(record->about_boxes.size(), 1u);
  EXPECT_EQ(record->about_boxes[0].title, "About Test");
  EXPECT_EQ(record->about_boxes[0].lines,
            (std::vector<std::string>{"Name: Test", "Version: 1.2.3"}));
  EXPECT_FALSE(record->closed);
}

// Only Copy is in the menu, so the simulated Quit and Paste do nothing; exit code 7 and the single
// Ctrl+C keystroke show this.
TEST_F(AppMenu, AnItemTheMenuDoesNotHoldDoesNothing) {
  std::optional<headless::WindowRecord> record;
  const int code = run([&](const AppHandle& app) {
    ASSERT_TRUE(app.set_menu(menu_of({*menu::make_predefined_item(PredefinedKind::Copy)})));
    backend->simulate_predefined("main", PredefinedKind::Quit);
    backend->simulate_predefined("main", PredefinedKind::Paste);
    backend->simulate_predefined("main", PredefinedKind::Copy);
    (void)app.post([&, app] {
      record = backend->window("main");
      app.exit(7);
    });
  });
  EXPECT_EQ(code, 7);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->keystrokes, (std::vector<std::string>{"Ctrl+C"}));
}

TEST_F(AppMenu, QuitEndsTheLoopWithZeroAndCloseWindowClosesIt) {
  const int quit = run([&](const AppHandle& app) {
    ASSERT_TRUE(app.set_menu(every_predefined_item()));
    backend->simulate_predefined("main", PredefinedKind::Quit);
    // Later work is not reached: the quit decides the code.
    (void)app.post([app] { app.exit(3); });
  });
  // Quit exits with 0 and leaves the window open.
  EXPECT_EQ(quit, 0);
  ASSERT_TRUE(backend->window("main"));
  EXPECT_FALSE(backend->window("main")->closed);

  // This second run in the same fixture resets the application and makes a new backend.
  const int closed = run([&](const AppHandle& app) {
    ASSERT_TRUE(app.set_menu(every_predefined_item()));
    backend->simulate_predefined("main", PredefinedKind::CloseWindow);
  });
  // The last window went, so the application ended.
  EXPECT_EQ(closed, 0);
  // CloseWindow asks the window to close, and it closes.
  ASSERT_TRUE(backend->window("main"));
  EXPECT_TRUE(backend->window("main")->close_requested);
  EXPECT_TRUE(backend->window("main")->closed);
}

}  // namespace
}  // namespace pexo::fw
