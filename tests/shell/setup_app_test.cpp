// Start-up and the main window on the headless backend.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/backends/headless/headless_backend.hpp"
#include "framework/core/app.hpp"
#include "src/lib/build_app.hpp"
#include "src/lib/main_window.hpp"
#include "src/lib/pending_file.hpp"

namespace pexo::shell {
namespace {

namespace headless = fw::headless;

// Sets PEXO_APP_URL (or unsets it for none) for one test.
class AppUrl {
 public:
  // Saves the variable's earlier value before changing it, because the environment is shared by
  // every test in the process and the destructor must put it back.
  explicit AppUrl(const std::optional<std::string>& value) {
    if (const char* old = std::getenv("PEXO_APP_URL")) old_ = old;
    if (value) {
      ::setenv("PEXO_APP_URL", value->c_str(), 1);
    } else {
      ::unsetenv("PEXO_APP_URL");
    }
  }
  AppUrl(const AppUrl&) = delete;
  AppUrl& operator=(const AppUrl&) = delete;
  // Restores the saved value, or removes the variable if it was unset when the guard was made.
  ~AppUrl() {
    if (old_) {
      ::setenv("PEXO_APP_URL", old_->c_str(), 1);
    } else {
      ::unsetenv("PEXO_APP_URL");
    }
  }

 private:
  std::optional<std::string> old_;
};

// What one run on the headless backend showed.
struct Observed {
  // Both defaults are the opposite of a passing run: exit_code stays -1 unless run returns, and
  // main_window_after_close stays true unless the WindowClosed branch actually runs and finds no
  // window.
  int exit_code = -1;
  std::optional<headless::WindowRecord> record;
  bool main_window_at_ready = false;
  bool main_window_after_close = true;
  std::vector<std::string> plugins;
};

// Builds the application as the program does, lets setup run, then closes
// the main window the way the user does.
Observed run_once(std::optional<std::string> pending = std::nullopt,
                  void (*prepare)(headless::HeadlessBackend&) = nullptr) {
  auto backend = std::make_unique<headless::HeadlessBackend>();
  // The raw pointer is taken before ownership moves into build_app, so the test can still simulate
  // the close and read the window record; it is used only while app is alive in this function.
  headless::HeadlessBackend* view = backend.get();
  // prepare runs before the build, so failures it queues hit the setup hook.
  if (prepare != nullptr) prepare(*view);
  fw::App app = build_app(std::move(pending), std::move(backend));
  Observed seen;
  seen.plugins = app.handle().plugin_names();
  seen.exit_code = app.run([&](const fw::AppHandle& handle, const fw::RunEvent& event) {
    if (std::holds_alternative<fw::run_event::Ready>(event)) {
      const auto window = main_window(handle);
      seen.main_window_at_ready = window.has_value() && window->label() == "main";
      // Closing "main" from the Ready callback makes the backend deliver the WindowClosed event
      // handled below.
      view->simulate_user_close("main");
    } else if (std::holds_alternative<fw::run_event::WindowClosed>(event)) {
      seen.main_window_after_close = main_window(handle).has_value();
    }
  });
  // The record is read after run returns and still exists after the close;
  // MainWindowIsGoneOnceClosed expects it to be marked closed.
  seen.record = view->window("main");
  return seen;
}

TEST(SetupApp, OpensTheMainWindowWithItsSettingsAndFocus) {
  struct Case {
    std::optional<std::string> app_url;
    std::string address;
  };
  // Each expected address is the variable's value with "dashboard" appended. The cases expect
  // scheme and host lower-cased, default ports 443 and 80 dropped, a space written as %20, and
  // both an unset and a non-UTF-8 value falling back to the localhost default.
  const std::vector<Case> cases = {
      {std::nullopt, "http://localhost:3000/dashboard"},
      {"http://localhost:3000/", "http://localhost:3000/dashboard"},
      {"https://office.example.com///", "https://office.example.com/dashboard"},
      {"https://office.example.com/team/app/", "https://office.example.com/team/app/dashboard"},
      {"HTTPS://Office.EXAMPLE.com:443", "https://office.example.com/dashboard"},
      {"http://example.com:80/a b", "http://example.com/a%20b/dashboard"},
      {"localhost:3000", "localhost:3000/dashboard"},
      {"\xff", "http://localhost:3000/dashboard"},  // not UTF-8: the default
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.app_url.value_or("(unset)"));
    // A new guard each pass sets the variable for this case and restores it at the end of the loop
    // body.
    const AppUrl env(c.app_url);
    const Observed seen = run_once();
    EXPECT_EQ(seen.exit_code, 0);
    ASSERT_TRUE(seen.record);
    const fw::WindowSettings& settings = seen.record->settings;
    EXPECT_EQ(settings.label, "main");
    EXPECT_EQ(settings.url, c.address);
    EXPECT_EQ(settings.title, "Pexo Ravude");
    EXPECT_EQ(settings.inner_size, (fw::LogicalSize{1440, 900}));
    EXPECT_EQ(settings.min_inner_size, (fw::LogicalSize{960, 600}));
    EXPECT_TRUE(settings.devtools);
    EXPECT_FALSE(settings.zoom_hotkeys);
    EXPECT_EQ(seen.record->focus_requests, 1);
    EXPECT_TRUE(seen.main_window_at_ready);
  }
}

TEST(SetupApp, MainWindowIsGoneOnceClosed) {
  const AppUrl env(std::nullopt);
  const Observed seen = run_once();
  ASSERT_TRUE(seen.record);
  EXPECT_TRUE(seen.record->closed);
  EXPECT_TRUE(seen.main_window_at_ready);
  EXPECT_FALSE(seen.main_window_after_close);
  EXPECT_EQ(seen.exit_code, 0);
}

TEST(SetupApp, FailedFocusDoesNotStopSetup) {
  const AppUrl env(std::nullopt);
  const Observed seen = run_once(std::nullopt, [](headless::HeadlessBackend& backend) {
    // The failure is queued before the build, so the focus request made during setup is refused,
    // yet the run still reaches Ready and exits with 0.
    backend.fail_next(headless::Operation::Focus, "focus refused");
  });
  ASSERT_TRUE(seen.record);
  EXPECT_TRUE(seen.main_window_at_ready);
  EXPECT_EQ(seen.exit_code, 0);
}

TEST(BuildApp, PluginsInOrderAndThePendingFileRegistered) {
  const AppUrl env(std::nullopt);
  auto backend = std::make_unique<headless::HeadlessBackend>();
  // A name starting with '-' must come back as given and not be read as an option.
  fw::App app = build_app(std::string("-not-an-option.txt"), std::move(backend));
  // The program's four plug-ins in their order, then the framework's own core plug-ins.
  EXPECT_EQ(app.handle().plugin_names(),
            (std::vector<std::string>{"shell", "dialog", "fs", "opener", "app", "window", "webview",
                                      "event", "image", "menu", "path", "resources", "tray"}));
  // state<PendingFile>() returns the instance that build_app registered; the first take() empties
  // it.
  auto& pending = app.handle().state<PendingFile>();
  EXPECT_EQ(pending.take(), "-not-an-option.txt");
  EXPECT_EQ(pending.take(), std::nullopt);

  fw::App without = build_app(std::nullopt, std::make_unique<headless::HeadlessBackend>());
  EXPECT_EQ(without.handle().state<PendingFile>().take(), std::nullopt);
}

using SetupAppDeathTest = ::testing::Test;

TEST_F(SetupAppDeathTest, UnparsableAddressIsFatal) {
  // The "threadsafe" style runs the death test in a fresh run of the test binary instead of
  // forking the current process, which may already hold other threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // None of these values parses as an absolute address; the pattern accepts any line and column in
  // setup_app.cpp.
  for (const char* value : {"", "example.com", "example.com/office", "///"}) {
    SCOPED_TRACE(value);
    const AppUrl env(std::string{value});
    EXPECT_DEATH((void)run_once(),
                 "thread 'main' failed at src/lib/setup_app\\.cpp:[0-9]+:[0-9]+:\n"
                 "invalid PEXO_APP_URL: RelativeUrlWithoutBase");
  }
}

TEST_F(SetupAppDeathTest, WindowThatCannotBeCreatedFailsSetup) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const AppUrl env(std::nullopt);
  EXPECT_DEATH((void)run_once(std::nullopt,
                              [](headless::HeadlessBackend& backend) {
                                // The failed window creation makes the setup hook return an error,
                                // and the run dies with a message that wraps the backend's text.
                                backend.fail_next(headless::Operation::CreateWindow,
                                                  "no window today");
                              }),
               "Failed to setup app: error encountered during setup hook: no window today");
}

}  // namespace
}  // namespace pexo::shell
