// The plug-ins in the real program under X: alert and confirm closed by key presses, link
// clicks reaching the system's handler (a test handler registered in private XDG folders), fs
// reads inside and outside the scope, and a double click on a drag region.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "page_server.hpp"
#include "private_network.hpp"
#include "private_x_server.hpp"
#include "program_environment.hpp"
#include "program_process.hpp"
#include "session_bus.hpp"
#include "x11_windows.hpp"

namespace pexo::e2e_plugins {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using e2e::program_environment;
using e2e::ProgramProcess;
using e2e::SessionBus;
using e2e::X11Display;
using nlohmann::json;

constexpr auto kStartTimeout = 40s;  // first page load, ASan build included
constexpr auto kStepTimeout = 20s;

std::string quoted(const std::string& text) {
  return json(text).dump();
}

// A private X server (and, on request, a window manager) for one test, so
// that its key presses and focus meet no other test's windows.
class PrivateDisplay {
 public:
  explicit PrivateDisplay(const fs::path& home) : server_(home) {
    name_ = server_.name();
    if (!name_.empty()) ::setenv("DISPLAY", name_.c_str(), 1);
  }

  // openbox: maximising needs a window manager.
  void start_window_manager(const fs::path& home) {
    std::map<std::string, std::string> env = {
        {"PATH", std::getenv("PATH")}, {"HOME", home.string()}, {"DISPLAY", name_}};
    manager_ = std::make_unique<ProgramProcess>("/usr/bin/openbox",
                                                std::vector<std::string>{"--sm-disable"}, env);
    std::this_thread::sleep_for(500ms);
  }

  [[nodiscard]] const std::string& name() const { return name_; }

 private:
  e2e::PrivateXServer server_;
  std::string name_;
  std::unique_ptr<ProgramProcess> manager_;
};

class PluginsEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    e2e::use_private_network();
    char pattern[] = "/tmp/pexo-plugins-e2e-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
    for (const char* sub : {"home", "config", "data", "cache", "runtime", "share/applications"}) {
      fs::create_directories(root_ / sub);
    }
    ::chmod((root_ / "runtime").c_str(), 0700);
    register_test_handler();
    display_ = std::make_unique<PrivateDisplay>(root_ / "home");
    x11_ = X11Display::open();
    ASSERT_TRUE(x11_) << "cannot open the private X display";
    server_ = std::make_unique<PageServer>(3000);
    ASSERT_TRUE(server_->listening()) << "127.0.0.1:3000 is taken";
  }

  void TearDown() override {
    program_.reset();
    bus_.reset();
    server_.reset();
    x11_.reset();
    display_.reset();
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  // A handler for web, mail and telephone addresses that writes each address
  // it is given to a file, as the default in a private mimeapps.list.
  void register_test_handler() {
    const fs::path script = root_ / "handler.sh";
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << opened_file().string()
                          << "'\n";
    fs::permissions(script, fs::perms::owner_all);
    std::ofstream(root_ / "share/applications/pexo-test-handler.desktop")
        << "[Desktop Entry]\nType=Application\nName=Pexo test handler\nExec=" << script.string()
        << " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/"
           "mailto;x-scheme-handler/tel;\nNoDisplay=true\n";
    std::ofstream mimeapps(root_ / "config/mimeapps.list");
    mimeapps << "[Default Applications]\n";
    for (const char* scheme : {"http", "https", "mailto", "tel"}) {
      mimeapps << "x-scheme-handler/" << scheme << "=pexo-test-handler.desktop\n";
    }
  }

  [[nodiscard]] fs::path opened_file() const { return root_ / "opened.txt"; }
  [[nodiscard]] std::vector<std::string> opened() const {
    std::vector<std::string> lines;
    std::ifstream in(opened_file());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  bool wait_opened(std::size_t count) const {
    for (int i = 0; i < 200; ++i) {
      if (opened().size() >= count) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }

  // Starts the program on the development origin and waits for the page.
  void start() {
    bus_ = std::make_unique<SessionBus>((root_ / "runtime").string());
    auto env = program_environment(root_, bus_->address());
    env["DISPLAY"] = display_->name();
    // Our handler first; the system's data stays for the toolkit's own needs.
    env["XDG_DATA_DIRS"] = (root_ / "share").string() + ":/usr/local/share:/usr/share";
    program_ = std::make_unique<ProgramProcess>(PEXO_PROGRAM, std::vector<std::string>{}, env);
    ASSERT_TRUE(program_->started());
    ASSERT_TRUE(server_->wait_load(kStartTimeout)) << program_->output();
    main_window_ = wait_window(1);
    ASSERT_TRUE(main_window_);
  }

  // The page's result of `code` (an async function body).
  json run(const std::string& code) {
    auto result = server_->run(code, kStepTimeout);
    EXPECT_TRUE(result) << "no result for: " << code << "\n" << program_->output();
    return result.value_or(json{{"ok", false}, {"error", "no result"}});
  }

  // The program's windows, once `count` are mapped; the newest last.
  std::optional<unsigned long> wait_window(std::size_t count) {
    for (int i = 0; i < 400; ++i) {
      const auto windows = x11_->windows_of(program_->pid());
      if (windows.size() >= count) return windows.back();
      std::this_thread::sleep_for(50ms);
    }
    return std::nullopt;
  }
  bool wait_windows_at_most(std::size_t count) {
    for (int i = 0; i < 400; ++i) {
      if (x11_->windows_of(program_->pid()).size() <= count) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }

  // Real input through the X server, into `window` (it takes the input focus first).
  static void xdotool(unsigned long window, const std::string& actions) {
    const std::string command = "timeout 20 xdotool windowfocus --sync " + std::to_string(window) +
                                " " + actions + " >/dev/null 2>&1";
    // A window just mapped may not take the focus yet; the chain stops at
    // the focus then, so it can be tried again.
    int status = -1;
    for (int attempt = 0; attempt < 10 && status != 0; ++attempt) {
      if (attempt > 0) std::this_thread::sleep_for(200ms);
      status = std::system(command.c_str());
    }
    EXPECT_EQ(status, 0) << command;
  }

  // A click with the main button on the element with this id, with `keys` held.
  void click(const std::string& id, const std::string& keys = "", int repeat = 1) {
    const json box = run("return box(" + quoted(id) + ");");
    ASSERT_TRUE(box["ok"].get<bool>()) << box;
    const auto geometry = x11_->geometry(*main_window_);
    ASSERT_TRUE(geometry);
    // The webview lies below the menu bar, at the bottom of the window.
    const int top = geometry->height - box["value"]["innerHeight"].get<int>();
    const int x = box["value"]["x"].get<int>();
    const int y = top + box["value"]["y"].get<int>();
    std::string actions = "mousemove --window " + std::to_string(*main_window_) + " " +
                          std::to_string(x) + " " + std::to_string(y) + " sleep 0.2 ";
    if (!keys.empty()) actions += "keydown " + keys + " ";
    actions += "click --repeat " + std::to_string(repeat) + " --delay 80 1";
    if (!keys.empty()) actions += " keyup " + keys;
    xdotool(*main_window_, actions);
  }

  fs::path root_;
  std::unique_ptr<PrivateDisplay> display_;
  std::optional<X11Display> x11_;
  std::unique_ptr<PageServer> server_;
  std::unique_ptr<SessionBus> bus_;
  std::unique_ptr<ProgramProcess> program_;
  std::optional<unsigned long> main_window_;
};

TEST_F(PluginsEndToEnd, AlertAndConfirmShowRealDialogsThatKeysClose) {
  ASSERT_NO_FATAL_FAILURE(start());
  // alert returns at once; its dialog stays until Return.
  EXPECT_EQ(run("return alert('알림입니다') === undefined;")["value"], true);
  const auto alert_window = wait_window(2);
  ASSERT_TRUE(alert_window && *alert_window != *main_window_);
  xdotool(*alert_window, "key Return");
  ASSERT_TRUE(wait_windows_at_most(1));

  struct Case {
    const char* key;
    bool answer;
  };
  for (const Case c : {Case{"Return", true}, Case{"Escape", false}}) {
    const std::string id = server_->send("return await confirm('지울까요?');");
    const auto dialog = wait_window(2);
    ASSERT_TRUE(dialog && *dialog != *main_window_) << c.key;
    xdotool(*dialog, std::string("key ") + c.key);
    const auto result = server_->wait_result(id, kStepTimeout);
    ASSERT_TRUE(result) << c.key;
    EXPECT_EQ((*result)["value"], c.answer) << c.key << " " << *result;
    ASSERT_TRUE(wait_windows_at_most(1));
  }
}

TEST_F(PluginsEndToEnd, LinkClicksReachTheSystemsHandlerThroughShellAndOpener) {
  ASSERT_NO_FATAL_FAILURE(start());
  // "_blank": the shell's script takes it, so an address its pattern refuses
  // (but the opener's scope would admit) is opened by nobody.
  click("blank-refused");
  click("blank");
  ASSERT_TRUE(wait_opened(1));
  // Ctrl-click on a link without a target: the opener's script, whose scope
  // admits "tel:+…" where the shell's pattern would not.
  click("tel", "ctrl");
  ASSERT_TRUE(wait_opened(2));
  click("plain", "shift");
  ASSERT_TRUE(wait_opened(3));
  // A plain click stays in the page's hands (the webview navigates; nothing is opened).
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(opened(),
            (std::vector<std::string>{"https://example.com/shell-test?a=1", "tel:+82212345678",
                                      "https://example.com/opener-test?b=2"}));
  const json location = run("return location.href;");
  EXPECT_EQ(location["value"], "http://localhost:3000/dashboard");
}

TEST_F(PluginsEndToEnd, FsReadsFromTheDashboardStayInTheScope) {
  ASSERT_NO_FATAL_FAILURE(start());
  // The webview keeps its data in $APPLOCALDATA, the one folder below the data home.
  std::vector<fs::path> folders;
  for (const auto& entry : fs::directory_iterator(root_ / "data")) folders.push_back(entry.path());
  ASSERT_EQ(folders.size(), 1u);
  const fs::path data = folders.front();
  fs::create_directories(data / "notes");
  std::ofstream(data / "notes" / "memo.txt") << "메모\nline 2\n";
  fs::create_directories(root_ / "outside");
  std::ofstream(root_ / "outside" / "secret.txt") << "secret";
  fs::create_symlink(root_ / "outside" / "secret.txt", data / "notes" / "link.txt");

  const auto invoke = [&](const std::string& command, const json& args) {
    return run("return await __PEXO__.invoke(" + quoted(command) + ", " + args.dump() + ");");
  };
  const json relative =
      invoke("plugin:fs|read_text_file", {{"path", "notes/memo.txt"}, {"baseDir", "AppData"}});
  EXPECT_EQ(relative["value"], "메모\nline 2\n") << relative;
  const json inside =
      invoke("plugin:fs|read_text_file", {{"path", (data / "notes/memo.txt").string()}});
  EXPECT_EQ(inside["value"], "메모\nline 2\n") << inside;
  const json listing = invoke("plugin:fs|exists", {{"path", "notes"}, {"baseDir", "AppData"}});
  EXPECT_EQ(listing["value"], true) << listing;
  for (const std::string& path : std::vector<std::string>{
           (root_ / "outside" / "secret.txt").string(), (data / "notes" / "link.txt").string(),
           (data / "notes" / ".." / ".." / ".." / "outside" / "secret.txt").string(),
           std::string("/etc/passwd")}) {
    const json refused = invoke("plugin:fs|read_text_file", {{"path", path}});
    EXPECT_FALSE(refused["ok"].get<bool>()) << path << refused;
    EXPECT_EQ(refused["error"], "forbidden path: " + path) << refused;
  }
  // The webview's cookie file (the session) lies in the same folder, and is refused.
  ASSERT_TRUE(fs::exists(data / "cookies"));
  const json cookies =
      invoke("plugin:fs|read_file", {{"path", "cookies"}, {"baseDir", "AppLocalData"}});
  EXPECT_EQ(cookies["error"], "forbidden path: " + (data / "cookies").string()) << cookies;
  const json not_granted = invoke("plugin:fs|write_text_file", {{"path", (data / "x").string()}});
  EXPECT_EQ(not_granted["error"], "Command plugin:fs|write_text_file not allowed by ACL");
}

TEST_F(PluginsEndToEnd, ADoubleClickOnADragRegionMaximisesTheWindow) {
  display_->start_window_manager(root_ / "home");
  ASSERT_NO_FATAL_FAILURE(start());
  const json probe = run("return await __PEXO__.invoke('plugin:app|name');");
  if (!probe["ok"].get<bool>() && probe["error"].get<std::string>() == "plugin app not found") {
    GTEST_SKIP() << "the program does not register the framework's built-in plug-ins";
  }
  const auto size = [&] { return run("return [innerWidth, innerHeight];")["value"]; };
  const json before = size();
  ASSERT_EQ(before[0], 1440) << before;
  click("bar", "", 2);
  json after;
  for (int i = 0; i < 100; ++i) {
    after = size();
    if (after[0].get<int>() > 1440) break;
    std::this_thread::sleep_for(100ms);
  }
  EXPECT_GT(after[0].get<int>(), 1440) << after;
  EXPECT_GT(after[1].get<int>(), before[1].get<int>()) << after;
  // Again: restored. A double click on the button inside the region does nothing.
  click("in-bar", "", 2);
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(size(), after);
  click("bar", "", 2);
  json restored;
  for (int i = 0; i < 100; ++i) {
    restored = size();
    if (restored[0].get<int>() == 1440) break;
    std::this_thread::sleep_for(100ms);
  }
  EXPECT_EQ(restored, before);
}

}  // namespace
}  // namespace pexo::e2e_plugins
