// The program's setup hook puts up the menu bar after the main window; a refused menu is fatal.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/backends/headless/headless_backend.hpp"
#include "framework/core/app.hpp"
#include "src/lib/build_app.hpp"
#include "src/lib/menu/menu_bar.hpp"

namespace pexo::shell {
namespace {

using fw::headless::HeadlessBackend;

// build_app takes ownership of the backend; the raw pointer is kept so the test can inspect the
// backend, which lives as long as the app.
TEST(SetupMenu, TheProgramShowsTheBarAndHandlesItsEvents) {
  auto owned = std::make_unique<HeadlessBackend>();
  HeadlessBackend* backend = owned.get();
  fw::App app = build_app(std::nullopt, std::move(owned));
  std::optional<fw::menu::Menu> shown;
  std::optional<fw::headless::WindowRecord> record;
  const int code = app.run([&](const fw::AppHandle& handle, const fw::RunEvent& event) {
    // Only the Ready event is acted on; all other run events are ignored.
    if (!std::holds_alternative<fw::run_event::Ready>(event)) return;
    shown = backend->application_menu();
    backend->simulate_menu_event("file:save-as");
    backend->simulate_menu_event("view:zoom-in");
    (void)handle.post([&, handle] {
      record = backend->window("main");
      // The simulated Quit ends the run, which then returns 0.
      backend->simulate_predefined("main", fw::menu::PredefinedKind::Quit);
    });
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(shown, build_menu_bar());
  // Setup must set the menu exactly once, and the shown menu must equal a freshly built bar.
  EXPECT_EQ(backend->menu_changes(), 1);
  ASSERT_TRUE(record);
  // One focus request on the main window is expected from setup.
  EXPECT_EQ(record->focus_requests, 1);
  EXPECT_EQ(record->scripts,
            (std::vector<std::string>{
                R"(window.dispatchEvent(new CustomEvent('pexo:menu', { detail: "save-as" }));)",
                R"(window.dispatchEvent(new CustomEvent('pexo:menu', { detail: "zoom-in" }));)"}));
  // Quit ended the program with the window still open.
  EXPECT_FALSE(backend->window("main")->closed);
}

// Runs in a child process: the failing SetMenu makes the setup hook fail, and the program must die
// with the hook's error message in its output.
TEST(SetupMenuDeathTest, AMenuTheLayerRefusesEndsTheProgram) {
  EXPECT_DEATH(
      {
        auto owned = std::make_unique<HeadlessBackend>();
        owned->fail_next(fw::headless::Operation::SetMenu, "no menus here");
        fw::App app = build_app(std::nullopt, std::move(owned));
        (void)app.run();
      },
      "Failed to setup app: error encountered during setup hook: no menus here");
}

}  // namespace
}  // namespace pexo::shell
