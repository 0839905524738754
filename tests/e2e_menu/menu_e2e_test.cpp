// The real program's menu bar under X, driven by real key presses: accelerators raise the page
// events, reload and the developer tools; the menus opened with F10 reach the predefined items.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "default_handler.hpp"
#include "menu_page_server.hpp"
#include "private_network.hpp"
#include "program_environment.hpp"
#include "program_process.hpp"
#include "temp_home.hpp"
#include "x11_watch.hpp"
#include "x11_windows.hpp"

namespace pexo::e2e {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

constexpr auto kStartTimeout = 40s;  // first page load, ASan build included
constexpr auto kExitTimeout = 20s;
constexpr auto kReportTimeout = 10s;

std::string find_program(const std::string& name) {
  std::istringstream path(std::getenv("PATH") != nullptr ? std::getenv("PATH") : "/usr/bin");
  for (std::string folder; std::getline(path, folder, ':');) {
    const auto candidate = std::filesystem::path(folder) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return {};
}

class MenuEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    use_private_network();
    ASSERT_NE(std::getenv("DISPLAY"), nullptr)
        << "needs an X display: run under scripts/with-display";
    display_ = X11Display::open();
    ASSERT_TRUE(display_) << "cannot open the X display";
    xdotool_ = find_program("xdotool");
    ASSERT_FALSE(xdotool_.empty()) << "xdotool is not installed";
    // Another program on the machine may hold the port for a while.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    do {
      server_ = std::make_unique<MenuPageServer>(3000);
      if (!server_->listening()) std::this_thread::sleep_for(200ms);
    } while (!server_->listening() && std::chrono::steady_clock::now() < deadline);
    ASSERT_TRUE(server_->listening()) << "127.0.0.1:3000 is taken";
  }

  // Starts the program and waits for its window and the page's first load.
  void start(const std::optional<std::string>& app_url = std::nullopt,
             const std::vector<std::pair<std::string, std::string>>& extra_env = {}) {
    home_ = std::make_unique<TempHome>();
    const auto& root = home_->root();
    auto env = program_environment(root, "");
    if (app_url) env["PEXO_APP_URL"] = *app_url;
    for (const auto& [name, value] : extra_env) env[name] = value;
    from_ = server_->report_count();
    program_ = std::make_unique<ProgramProcess>(PEXO_PROGRAM, std::vector<std::string>{}, env);
    ASSERT_TRUE(program_->started()) << "cannot start " << PEXO_PROGRAM;
    const auto loaded = server_->wait_report(
        [](const json& r) { return r.value("kind", "") == "load"; }, kStartTimeout, from_);
    ASSERT_TRUE(loaded) << "the page did not load\n" << program_->output();
    ASSERT_EQ((*loaded)["innerWidth"], 1440);
    ASSERT_EQ((*loaded)["innerHeight"], 900);
    const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    while (std::chrono::steady_clock::now() < deadline && !window_) {
      for (const auto id : display_->windows_of(program_->pid())) {
        if (display_->title(id) == "Pexo Ravude") window_ = id;
      }
      if (!window_) std::this_thread::sleep_for(50ms);
    }
    ASSERT_TRUE(window_) << "no window titled \"Pexo Ravude\"";
  }

  // Real key presses into `window` (the main window by default): it takes the
  // X input focus, then xdotool presses the keys one after another.
  void keys(const std::vector<std::string>& names, std::optional<unsigned long> window = {}) {
    std::vector<std::string> args = {
        "windowfocus", "--sync",  std::to_string(window.value_or(*window_)),
        "key",         "--delay", "120"};
    args.insert(args.end(), names.begin(), names.end());
    run_xdotool(args);
  }
  void type(const std::string& text) {
    run_xdotool({"windowfocus", "--sync", std::to_string(*window_), "type", "--delay", "60", text});
  }
  void run_xdotool(const std::vector<std::string>& args) {
    ProgramProcess tool(xdotool_, args, {{"DISPLAY", std::getenv("DISPLAY")}});
    const auto status = tool.wait_exit(15s);
    ASSERT_TRUE(status && status->exited && status->code == 0)
        << (status ? status->describe() : "xdotool hangs") << "\n"
        << tool.output();
  }

  // The page's answer to a fresh report request: it comes after every event
  // the page has seen so far.
  json ask(const std::string& tag) {
    const std::size_t from = server_->report_count();
    server_->send_command(json{{"report", tag}});
    const auto report = server_->wait_report(
        [&](const json& r) { return r.value("kind", "") == tag; }, kReportTimeout, from);
    EXPECT_TRUE(report) << "no report " << tag;
    return report.value_or(json::object());
  }

  // The details of the page events since the start, in the order the page saw them.
  std::vector<std::string> page_events() const {
    std::vector<json> menu;
    const auto all = server_->reports();
    for (std::size_t i = from_; i < all.size(); ++i) {
      if (all[i].value("kind", "") == "menu") menu.push_back(all[i]);
    }
    std::sort(menu.begin(), menu.end(),
              [](const json& a, const json& b) { return a["index"] < b["index"]; });
    std::vector<std::string> details;
    for (const auto& event : menu) {
      EXPECT_TRUE(event.value("custom", false));
      details.push_back(event.value("detail", "?"));
    }
    return details;
  }

  void expect_exit_zero() {
    const auto status = program_->wait_exit(kExitTimeout);
    ASSERT_TRUE(status) << "still running\n" << program_->output();
    EXPECT_TRUE(status->exited && status->code == 0) << status->describe() << "\n"
                                                     << program_->output();
  }

  // The program's mapped windows other than the main window.
  std::vector<unsigned long> other_windows() const {
    std::vector<unsigned long> others;
    for (const auto id : display_->windows_of(program_->pid())) {
      if (id != *window_) others.push_back(id);
    }
    return others;
  }

  std::optional<X11Display> display_;
  std::string xdotool_;
  std::unique_ptr<MenuPageServer> server_;
  std::unique_ptr<TempHome> home_;
  std::unique_ptr<ProgramProcess> program_;
  std::optional<unsigned long> window_;
  std::size_t from_ = 0;
};

TEST_F(MenuEndToEnd, EachAcceleratorRaisesExactlyOnePageEventAndTheWebviewDoesNotZoom) {
  ASSERT_NO_FATAL_FAILURE(start());
  const std::vector<std::pair<std::string, std::string>> presses = {
      {"ctrl+s", "save"},         {"ctrl+shift+s", "save-as"},
      {"ctrl+n", "new"},          {"ctrl+o", "open"},
      {"ctrl+p", "print"},        {"ctrl+plus", "zoom-in"},
      {"ctrl+equal", "zoom-in"},  {"ctrl+KP_Add", "zoom-in"},
      {"ctrl+minus", "zoom-out"}, {"ctrl+KP_Subtract", "zoom-out"},
      {"ctrl+0", "zoom-reset"},   {"ctrl+KP_0", "zoom-reset"},
  };
  std::vector<std::string> names;
  std::vector<std::string> expected;
  for (const auto& [key, detail] : presses) {
    names.push_back(key);
    expected.push_back(detail);
  }
  keys(names);
  const json seen = ask("after-keys");
  EXPECT_EQ(seen["menuEvents"], expected.size());
  EXPECT_EQ(page_events(), expected);
  // Zooming is the page's business: the webview's own zoom never moved.
  EXPECT_EQ(seen["innerWidth"], 1440);
  EXPECT_EQ(seen["innerHeight"], 900);
  EXPECT_EQ(seen["devicePixelRatio"], 1);
  EXPECT_EQ(seen["scale"], 1);
  // The keys did not reach the page's text field either.
  EXPECT_EQ(seen["value"], "");
  EXPECT_EQ(seen["loads"], 1);
}

TEST_F(MenuEndToEnd, ReloadKeyReloadsAndTheDeveloperToolsKeyToggles) {
  ASSERT_NO_FATAL_FAILURE(start());
  keys({"ctrl+r"});
  const auto reloaded = server_->wait_report(
      [](const json& r) { return r.value("kind", "") == "load" && r.value("loads", 0) == 2; },
      kReportTimeout, from_);
  ASSERT_TRUE(reloaded) << "no second load";

  // The inspector opens docked below the page or in a window of its own.
  keys({"ctrl+alt+i"});
  bool opened = false;
  for (int attempt = 0; attempt < 100 && !opened; ++attempt) {
    opened = ask("devtools")["innerHeight"] < 900 || !other_windows().empty();
    if (!opened) std::this_thread::sleep_for(100ms);
  }
  EXPECT_TRUE(opened) << "no inspector";
  keys({"ctrl+alt+i"});
  bool closed = false;
  for (int attempt = 0; attempt < 100 && !closed; ++attempt) {
    closed = ask("devtools")["innerHeight"] == 900 && other_windows().empty();
    if (!closed) std::this_thread::sleep_for(100ms);
  }
  EXPECT_TRUE(closed) << "the inspector stayed open";
  EXPECT_TRUE(page_events().empty());
}

// Menus opened from the keyboard: F10 opens the first, Right and Left move
// between them, Up from the top reaches the last item.
TEST_F(MenuEndToEnd, EditItemsReachTheTextField) {
  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_EQ(ask("ready")["fieldFocused"], true);
  type("hello");
  ASSERT_EQ(ask("typed")["value"], "hello");
  keys({"F10", "Right", "Up", "Return"});  // 편집 > Select All
  const json selected = ask("selected");
  EXPECT_EQ(selected["selectionStart"], 0);
  EXPECT_EQ(selected["selectionEnd"], 5);
  keys({"F10", "Right", "Up", "Up", "Up", "Up", "Return"});  // 편집 > Cut
  EXPECT_EQ(ask("cut")["value"], "");
  keys({"F10", "Right", "Up", "Up", "Return"});  // 편집 > Paste
  keys({"F10", "Right", "Up", "Up", "Return"});
  EXPECT_EQ(ask("pasted")["value"], "hellohello");
  // Undo and Redo send their keys to the page, whose own handlers see them.
  const std::size_t before = ask("before-undo")["keysSeen"].size();
  keys({"F10", "Right", "Up", "Up", "Up", "Up", "Up", "Up", "Return"});  // 편집 > Undo
  keys({"F10", "Right", "Up", "Up", "Up", "Up", "Up", "Return"});        // 편집 > Redo
  const json after = ask("after-undo");
  std::vector<std::string> seen;
  for (std::size_t i = before; i < after["keysSeen"].size(); ++i) {
    const std::string key = after["keysSeen"][i];
    if (key.ends_with("^")) seen.push_back(key);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"z^", "y^"}));
  EXPECT_TRUE(page_events().empty());
}

TEST_F(MenuEndToEnd, QuitItemEndsTheProgramWithZero) {
  ASSERT_NO_FATAL_FAILURE(start());
  keys({"F10", "Up", "Return"});  // 파일 > 종료
  expect_exit_zero();
}

TEST_F(MenuEndToEnd, CloseItemClosesTheWindowAndEndsTheProgram) {
  ASSERT_NO_FATAL_FAILURE(start());
  keys({"F10", "Up", "Up", "Return"});  // 파일 > 닫기
  expect_exit_zero();
}

TEST_F(MenuEndToEnd, WindowItemsAskToMinimiseAndMaximise) {
  auto requests = WindowManagerRequests::open();
  ASSERT_TRUE(requests);
  ASSERT_NO_FATAL_FAILURE(start());
  keys({"F10", "Left", "Left", "Up", "Up", "Return"});  // 윈도우 > Minimize
  EXPECT_TRUE(requests->wait_iconify(*window_, 5s));
  keys({"F10", "Left", "Left", "Up", "Return"});  // 윈도우 > Maximize
  EXPECT_TRUE(requests->wait_maximize(*window_, 5s));
  EXPECT_TRUE(page_events().empty());
}

TEST_F(MenuEndToEnd, AboutShowsABoxTitledWithTheName) {
  ASSERT_NO_FATAL_FAILURE(start());
  keys({"F10", "Left", "Up", "Return"});  // 도움말 > Pexo Ravude 정보
  std::optional<unsigned long> about;
  for (int attempt = 0; attempt < 100 && !about; ++attempt) {
    for (const auto id : other_windows()) {
      if (display_->title(id) == "About Pexo Ravude") about = id;
    }
    if (!about) std::this_thread::sleep_for(100ms);
  }
  ASSERT_TRUE(about) << "no about box";
  EXPECT_TRUE(save_screenshot(*window_, std::string(PEXO_SCREENSHOT_DIR) + "/about-box.png"));
  keys({"Return"}, *about);
  bool gone = false;
  for (int attempt = 0; attempt < 100 && !gone; ++attempt) {
    gone = other_windows().empty();
    if (!gone) std::this_thread::sleep_for(100ms);
  }
  EXPECT_TRUE(gone) << "the about box stayed";
  EXPECT_TRUE(page_events().empty());
}

TEST_F(MenuEndToEnd, WebSiteItemOpensTheBaseAddressWithTheDefaultHandler) {
  const menu_testing::DefaultHandler handler;
  // Only the user's own folders: the engine still needs the system's data folders.
  std::vector<std::pair<std::string, std::string>> env;
  for (const auto& [name, value] : handler.environment()) {
    if (name == "XDG_DATA_HOME" || name == "XDG_CONFIG_HOME") env.emplace_back(name, value);
  }
  ASSERT_NO_FATAL_FAILURE(start("http://localhost:3000/", env));
  keys({"F10", "Left", "Up", "Up", "Return"});  // 도움말 > Pexo Ravude 웹사이트
  // The address as it stands, its "/" kept; the window itself opened /dashboard.
  EXPECT_EQ(handler.opened(1, 10s), (std::vector<std::string>{"http://localhost:3000/"}));
  EXPECT_EQ(ask("site")["href"], "http://localhost:3000/dashboard");
  EXPECT_TRUE(page_events().empty());
}

TEST_F(MenuEndToEnd, ScreenshotOfTheFileMenu) {
  ASSERT_NO_FATAL_FAILURE(start());
  const auto before = other_windows().size();
  keys({"F10"});
  bool open = false;
  for (int attempt = 0; attempt < 100 && !open; ++attempt) {
    open = other_windows().size() > before;
    if (!open) std::this_thread::sleep_for(50ms);
  }
  ASSERT_TRUE(open) << "the menu did not open";
  std::this_thread::sleep_for(300ms);  // drawn, not only mapped
  const std::string path = std::string(PEXO_SCREENSHOT_DIR) + "/file-menu.png";
  EXPECT_TRUE(save_screenshot(*window_, path)) << path;
  keys({"Escape"});
  EXPECT_TRUE(page_events().empty());
}

}  // namespace
}  // namespace pexo::e2e
