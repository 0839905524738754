// What the program's own menu items do, on the headless backend.
#include "src/lib/menu/menu_commands.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>
#include <vector>

#include "headless_app.hpp"

namespace pexo::shell {
namespace {

using fw::headless::WindowRecord;

// Sets PEXO_APP_URL (none: unset) for one test and puts the old value back.
class AppUrl {
 public:
  // Saves any current value before changing it so the destructor can put it back; a variable that
  // was absent is held as an empty optional.
  explicit AppUrl(const std::optional<std::string>& value) {
    if (const char* old = std::getenv("PEXO_APP_URL")) old_ = old;
    if (value) {
      ::setenv("PEXO_APP_URL", value->c_str(), 1);
    } else {
      ::unsetenv("PEXO_APP_URL");
    }
  }
  // Copying is deleted so that only one guard restores the variable; a copy would restore it a
  // second time.
  AppUrl(const AppUrl&) = delete;
  AppUrl& operator=(const AppUrl&) = delete;
  ~AppUrl() {
    if (old_) {
      ::setenv("PEXO_APP_URL", old_->c_str(), 1);
    } else {
      ::unsetenv("PEXO_APP_URL");
    }
  }

 private:
  // Empty when the variable was unset at construction, which makes the destructor unset it again.
  std::optional<std::string> old_;
};

class MenuCommands : public menu_testing::HeadlessApp {
 protected:
  // Runs the handler for each identifier in turn and gives the main window's
  // record afterwards. With `main_gone` the main window has closed first (a
  // second window keeps the application running).
  WindowRecord after(const std::vector<std::string>& ids, bool main_gone = false) {
    // Stays empty if the posted task never runs, which the EXPECT_TRUE below then reports.
    std::optional<WindowRecord> record;
    const int code = run([&](const fw::AppHandle& app) {
      if (main_gone) {
        fw::WindowSettings other;
        other.label = "other";
        other.url = "http://localhost:3000/other";
        // The second window keeps the application running once the simulated user close removes
        // the main window.
        ASSERT_TRUE(fw::WebviewWindow::create(app, other));
        backend->simulate_user_close("main");
      }
      (void)app.post([&, app] {
        // All identifiers are handled in one posted task, so their effects add up in a single
        // record; for example, two devtools toggles leave the tools closed.
        for (const auto& id : ids) handle_menu_event(app, fw::menu::MenuEvent{id});
        record = backend->window("main");
        if (main_gone) {
          // With the main window gone, handlers must not send their page scripts to another window
          // instead.
          EXPECT_TRUE(backend->window("other")->scripts.empty());
        }
        app.exit(0);
      });
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(record);
    // On failure an empty record is returned, so the caller's expectations fail instead of the
    // test crashing on an empty optional.
    return record.value_or(WindowRecord{});
  }
};

// Builds the script expected for a page action; the action is placed between double quotes without
// any escaping.
std::string page_event(const std::string& action) {
  return "window.dispatchEvent(new CustomEvent('pexo:menu', { detail: \"" + action + "\" }));";
}

TEST_F(MenuCommands, FileAndZoomItemsRaiseThePageEvent) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"file:new", "new"},           {"file:open", "open"},
      {"file:save", "save"},         {"file:save-as", "save-as"},
      {"file:print", "print"},       {"view:zoom-in", "zoom-in"},
      {"view:zoom-out", "zoom-out"}, {"view:zoom-reset", "zoom-reset"},
  };
  // Each case calls after() and so starts its own run; the checks expect opened() to hold only
  // what that one case opened.
  for (const auto& [id, action] : cases) {
    SCOPED_TRACE(id);
    const WindowRecord record = after({id});
    EXPECT_EQ(record.scripts, (std::vector<std::string>{page_event(action)}));
    EXPECT_FALSE(record.devtools_open);
    EXPECT_TRUE(opened().empty());
  }
  // menu_action_script must give the same text as page_event, here for an action that contains a
  // hyphen.
  EXPECT_EQ(menu_action_script("save-as"),
            R"(window.dispatchEvent(new CustomEvent('pexo:menu', { detail: "save-as" }));)");
}

TEST_F(MenuCommands, ReloadRunsTheReloadScript) {
  const WindowRecord record = after({"view:reload"});
  EXPECT_EQ(record.scripts, (std::vector<std::string>{"window.location.reload();"}));
}

// Every after() call starts with the tools closed, so only the number of toggles in the list
// matters: one or three leave them open, and two leave them closed.
TEST_F(MenuCommands, DeveloperToolsOpenWhenClosedAndCloseWhenOpen) {
  EXPECT_TRUE(after({"view:devtools"}).devtools_open);
  EXPECT_FALSE(after({"view:devtools", "view:devtools"}).devtools_open);
  EXPECT_TRUE(after({"view:devtools", "view:devtools", "view:devtools"}).devtools_open);
  EXPECT_TRUE(after({"view:devtools"}).scripts.empty());
}

// The address from PEXO_APP_URL is opened unchanged: trailing slashes are not trimmed, spaces are
// not stripped, nothing is validated, and an empty value is opened as an empty string; only an
// unset variable falls back to the local address.
TEST_F(MenuCommands, WebSiteOpensTheBaseAddressAsItStands) {
  const std::vector<std::pair<std::optional<std::string>, std::string>> cases = {
      {std::nullopt, "http://localhost:3000"},
      {"https://office.example.com/", "https://office.example.com/"},
      {"https://office.example.com/team///", "https://office.example.com/team///"},
      {" not an address ", " not an address "},
      {"", ""},
  };
  for (const auto& [value, address] : cases) {
    SCOPED_TRACE(value.value_or("(unset)"));
    const AppUrl env(value);
    const WindowRecord record = after({"help:site"});
    EXPECT_EQ(opened(), (std::vector<std::string>{address}));
    EXPECT_TRUE(record.scripts.empty());
  }
}

// Matching is exact, so changed case, surrounding spaces, an embedded NUL, added prefixes or
// suffixes, and identifiers that belong to predefined items all fall through without effect.
TEST_F(MenuCommands, AnyOtherIdentifierDoesNothing) {
  const std::vector<std::string> ids = {"",
                                        "file:Save",
                                        "FILE:SAVE",
                                        "File:save",
                                        "file:save ",
                                        " file:save",
                                        std::string("file:save\0", 10),
                                        "file:save-",
                                        "file:saveas",
                                        "file",
                                        "save",
                                        "view:zoom",
                                        "view:zoomin",
                                        "help:site/",
                                        "help:Site",
                                        "view:DevTools",
                                        "view:reload;",
                                        "file:close",
                                        "file:quit",
                                        "quit",
                                        "edit:copy",
                                        "window:minimize",
                                        "help:about",
                                        "menu:file:save"};
  const WindowRecord record = after(ids);
  EXPECT_TRUE(record.scripts.empty());
  EXPECT_FALSE(record.devtools_open);
  // No identifier in the list closes the window, not even the quit-like ones.
  EXPECT_FALSE(record.closed);
  EXPECT_TRUE(opened().empty());
}

// With the main window closed, every page-directed command finds no window and does nothing, while
// help:site, which needs no window, still opens the address once.
TEST_F(MenuCommands, WithTheMainWindowGoneOnlyTheWebSiteItemActs) {
  const AppUrl env("https://office.example.com/");
  const WindowRecord record =
      after({"file:new", "file:open", "file:save", "file:save-as", "file:print", "view:zoom-in",
             "view:zoom-out", "view:zoom-reset", "view:reload", "view:devtools", "help:site"},
            true);
  EXPECT_TRUE(record.closed);
  EXPECT_TRUE(record.scripts.empty());
  EXPECT_FALSE(record.devtools_open);
  EXPECT_EQ(opened(), (std::vector<std::string>{"https://office.example.com/"}));
}

TEST_F(MenuCommands, FailuresAreDroppedSilently) {
  // Makes every opening fail, while the two fail_next calls below each make only the next Eval or
  // OpenDevtools operation fail.
  refuse_opening = true;
  std::optional<WindowRecord> record;
  const int code = run([&](const fw::AppHandle& app) {
    backend->fail_next(fw::headless::Operation::Eval, "page gone");
    backend->fail_next(fw::headless::Operation::OpenDevtools, "no inspector");
    (void)app.post([&, app] {
      // This call uses up the single Eval failure, so the print script later goes through.
      handle_menu_event(app, {"file:save"});
      // This call uses up the OpenDevtools failure; the failed open leaves the tools closed, so
      // the later toggle opens them.
      handle_menu_event(app, {"view:devtools"});
      // Opening is refused here, yet the test expects one entry in opened(), so an opening attempt
      // is recorded even when it is refused.
      handle_menu_event(app, {"help:site"});
      // The next ones go through: nothing was left half done.
      handle_menu_event(app, {"file:print"});
      handle_menu_event(app, {"view:devtools"});
      record = backend->window("main");
      app.exit(0);
    });
  });
  EXPECT_EQ(code, 0);
  ASSERT_TRUE(record);
  // Only print's script is recorded; the failed save left nothing behind.
  EXPECT_EQ(record->scripts, (std::vector<std::string>{page_event("print")}));
  EXPECT_TRUE(record->devtools_open);
  EXPECT_EQ(opened().size(), 1u);
}

}  // namespace
}  // namespace pexo::shell
