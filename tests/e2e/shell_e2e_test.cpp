// The real program under X: its main window's address, title and sizes, the
// fatal stop for an address that does not parse, and the exit on close.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "accessible_documents.hpp"
#include "private_network.hpp"
#include "program_environment.hpp"
#include "program_process.hpp"
#include "report_server.hpp"
#include "session_bus.hpp"
#include "temp_home.hpp"
#include "x11_windows.hpp"

namespace pexo::e2e {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

constexpr auto kStartTimeout = 40s;  // first page load, ASan build included
constexpr auto kExitTimeout = 20s;

class ShellEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    use_private_network();
    ASSERT_NE(std::getenv("DISPLAY"), nullptr)
        << "needs an X display: run under scripts/with-display";
    display_ = X11Display::open();
    ASSERT_TRUE(display_) << "cannot open the X display";
    server_ = std::make_unique<ReportServer>(3000);
    ASSERT_TRUE(server_->listening()) << "127.0.0.1:3000 is taken";
  }

  // Starts the program; `app_url` none leaves PEXO_APP_URL unset.
  struct Options {
    std::vector<std::string> args{};
    bool display = true;
    std::string session_bus{};       // "" for a private one of its own
    const TempHome* home = nullptr;  // nullptr for new folders of its own
  };

  std::unique_ptr<ProgramProcess> start(const std::optional<std::string>& app_url) {
    return start(app_url, Options{});
  }
  std::unique_ptr<ProgramProcess> start(const std::optional<std::string>& app_url,
                                        const Options& options) {
    if (options.home == nullptr) homes_.push_back(std::make_unique<TempHome>());
    const auto& root = options.home != nullptr ? options.home->root() : homes_.back()->root();
    // Without a session bus the toolkit would launch one of its own that
    // outlives the program; a private one goes with the test.
    std::string bus = options.session_bus;
    if (bus.empty()) {
      buses_.push_back(std::make_unique<SessionBus>((root / "runtime").string()));
      bus = buses_.back()->address();
      EXPECT_FALSE(bus.empty()) << buses_.back()->output();
    }
    auto env = program_environment(root, bus);
    if (app_url) env["PEXO_APP_URL"] = *app_url;
    if (!options.display) env.erase("DISPLAY");
    reports_before_start_ = server_->report_count();
    auto process = std::make_unique<ProgramProcess>(PEXO_PROGRAM, options.args, env);
    EXPECT_TRUE(process->started()) << "cannot start " << PEXO_PROGRAM;
    return process;
  }

  // The program's one top-level window, once it is mapped; none when the
  // process ends first or `timeout` passes.
  std::optional<unsigned long> wait_window(ProgramProcess& process,
                                           std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline && !process.poll_exit()) {
      const auto windows = display_->windows_of(process.pid());
      if (!windows.empty()) return windows.front();
      std::this_thread::sleep_for(50ms);
    }
    return std::nullopt;
  }

  // The first report of the page's load under `href` since the last start.
  std::optional<json> wait_load(const std::string& href) {
    return server_->wait_report(
        [&](const json& r) { return r.value("kind", "") == "load" && r.value("href", "") == href; },
        kStartTimeout, reports_before_start_);
  }

  // Asks the page for a fresh report of kind `tag` and waits for it.
  std::optional<json> ask_report(const std::string& tag) {
    const std::size_t from = server_->report_count();
    server_->send_command(json{{"report", tag}});
    return server_->wait_report([&](const json& r) { return r.value("kind", "") == tag; }, 10s,
                                from);
  }

  void close_and_expect_exit_zero(ProgramProcess& process, unsigned long window) {
    display_->request_close(window);
    const auto status = process.wait_exit(kExitTimeout);
    ASSERT_TRUE(status) << "still running after the close request\n" << process.output();
    EXPECT_TRUE(status->exited && status->code == 0) << status->describe() << "\n"
                                                     << process.output();
  }

  std::optional<X11Display> display_;
  std::unique_ptr<ReportServer> server_;
  std::vector<std::unique_ptr<TempHome>> homes_;
  std::vector<std::unique_ptr<SessionBus>> buses_;  // ended before their homes go
  // Reports that came in before the last start belong to an earlier instance.
  std::size_t reports_before_start_ = 0;
};

TEST_F(ShellEndToEnd, DefaultAddressTitleSizesAndExitOnClose) {
  auto program = start(std::nullopt);
  const auto loaded = wait_load("http://localhost:3000/dashboard");
  ASSERT_TRUE(loaded) << "no load report from http://localhost:3000/dashboard\n"
                      << program->output();
  EXPECT_EQ((*loaded)["innerWidth"], 1440);
  EXPECT_EQ((*loaded)["innerHeight"], 900);

  const auto window = wait_window(*program, 10s);
  ASSERT_TRUE(window) << program->output();
  EXPECT_EQ(display_->title(*window), "Pexo Ravude");
  // The menu bar, when there is one, lies above the webview's 1440 x 900.
  const auto outer = display_->geometry(*window);
  ASSERT_TRUE(outer);
  EXPECT_EQ(outer->width, 1440);
  EXPECT_GE(outer->height, 900);

  const int bar_height = outer->height - 900;

  // Smaller than at start is fine, down to 960 x 600 for the webview.
  display_->resize(*window, 1200, 800 + bar_height);
  std::this_thread::sleep_for(500ms);
  const auto smaller = ask_report("smaller");
  ASSERT_TRUE(smaller) << program->output();
  EXPECT_EQ((*smaller)["innerWidth"], 1200);
  EXPECT_EQ((*smaller)["innerHeight"], 800);

  // Without a window manager the X server applies the request first and the
  // toolkit then restores its minimum, so the page may see a passing resize
  // below it; what counts is where the size settles.
  display_->resize(*window, 500, 300);
  std::this_thread::sleep_for(1s);
  const auto after = ask_report("too-small");
  ASSERT_TRUE(after) << program->output();
  EXPECT_EQ((*after)["innerWidth"], 960);
  EXPECT_EQ((*after)["innerHeight"], 600);

  close_and_expect_exit_zero(*program, *window);
}

TEST_F(ShellEndToEnd, WindowAddressFromPexoAppUrl) {
  struct Case {
    std::string app_url;
    std::string href;
  };
  const std::vector<Case> cases = {
      {"http://localhost:3000/", "http://localhost:3000/dashboard"},
      {"http://localhost:3000///", "http://localhost:3000/dashboard"},
      {"http://localhost:3000/office/app/", "http://localhost:3000/office/app/dashboard"},
      {"HTTP://LOCALHOST:3000", "http://localhost:3000/dashboard"},
      {"http://127.0.0.1:3000/", "http://127.0.0.1:3000/dashboard"},
      {"\xff\xfe", "http://localhost:3000/dashboard"},  // not UTF-8: the default
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("PEXO_APP_URL=" + c.app_url);
    auto program = start(c.app_url);
    const auto loaded = wait_load(c.href);
    ASSERT_TRUE(loaded) << "no load report from " << c.href << "\n" << program->output();
    const auto window = wait_window(*program, 10s);
    ASSERT_TRUE(window);
    close_and_expect_exit_zero(*program, *window);
  }
}

// The scheme's default port is dropped from the address; seeing that needs
// a server on port 80.
TEST_F(ShellEndToEnd, DefaultPortIsDropped) {
  ReportServer port80(80);
  if (!port80.listening()) GTEST_SKIP() << "cannot bind 127.0.0.1:80 here";
  auto program = start("Http://LocalHost:80//");
  const auto loaded = port80.wait_report(
      [](const json& r) { return r.value("href", "") == "http://localhost/dashboard"; },
      kStartTimeout);
  ASSERT_TRUE(loaded) << program->output();
  const auto window = wait_window(*program, 10s);
  ASSERT_TRUE(window);
  close_and_expect_exit_zero(*program, *window);
}

// "localhost:3000" parses with "localhost" as the scheme: no fatal stop, and
// the window gets that address, which loads nothing from the server.
TEST_F(ShellEndToEnd, HostTakenAsSchemeStillOpensTheWindow) {
  auto program = start("localhost:3000");
  const auto window = wait_window(*program, kStartTimeout);
  ASSERT_TRUE(window) << program->output();
  EXPECT_EQ(display_->title(*window), "Pexo Ravude");
  std::this_thread::sleep_for(2s);
  EXPECT_FALSE(program->poll_exit()) << program->output();
  EXPECT_TRUE(server_->requested_paths().empty());
  close_and_expect_exit_zero(*program, *window);
}

TEST_F(ShellEndToEnd, UnparsableAddressStopsWithoutWindow) {
  for (const std::string app_url : {"", "example.com", "example.com/office", "/"}) {
    SCOPED_TRACE("PEXO_APP_URL=" + app_url);
    auto program = start(app_url);
    bool window_seen = false;
    std::optional<ExitStatus> status;
    const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    while (!(status = program->poll_exit()) && std::chrono::steady_clock::now() < deadline) {
      window_seen = window_seen || !display_->windows_of(program->pid()).empty();
      std::this_thread::sleep_for(20ms);
    }
    ASSERT_TRUE(status) << "still running\n" << program->output();
    EXPECT_TRUE(status->signaled && status->signal == SIGABRT) << status->describe();
    EXPECT_FALSE(window_seen);
    const std::string output = program->output();
    EXPECT_NE(output.find("invalid PEXO_APP_URL: RelativeUrlWithoutBase"), std::string::npos)
        << output;
    EXPECT_NE(output.find("thread 'main' failed at src/lib/setup_app.cpp:"), std::string::npos)
        << output;
    EXPECT_TRUE(server_->requested_paths().empty());
  }
}

// The program ends right after its loop, without tearing itself down; what
// the webview stored by then (the session cookie) is there at the next start.
TEST_F(ShellEndToEnd, CookieSurvivesCloseAndRestart) {
  auto first = start(std::nullopt);
  ASSERT_TRUE(wait_load("http://localhost:3000/dashboard")) << first->output();
  const TempHome* home = homes_.back().get();
  server_->send_command(json{{"cookie", "session=abc123; Path=/; SameSite=Lax; Max-Age=3600"}});
  const auto set = ask_report("cookie-set");
  ASSERT_TRUE(set);
  EXPECT_EQ((*set)["cookie"], "session=abc123");
  const auto first_window = wait_window(*first, 10s);
  ASSERT_TRUE(first_window);
  close_and_expect_exit_zero(*first, *first_window);

  auto second = start(std::nullopt, Options{.home = home});
  const auto loaded = wait_load("http://localhost:3000/dashboard");
  ASSERT_TRUE(loaded) << second->output();
  EXPECT_EQ((*loaded)["cookie"], "session=abc123");
  const auto second_window = wait_window(*second, 10s);
  ASSERT_TRUE(second_window);
  close_and_expect_exit_zero(*second, *second_window);
}

// The page that ships inside the program: a page that goes to the local origin
// gets it. It cannot report back, so it is read through the accessibility tree.
TEST_F(ShellEndToEnd, PageGoingToTheLocalOriginGetsTheStartPage) {
  homes_.push_back(std::make_unique<TempHome>());
  const SessionBus bus((homes_.back()->root() / "runtime").string());
  ASSERT_FALSE(bus.address().empty()) << bus.output();
  const AccessibleDocuments documents(bus.address());

  auto program = start(std::nullopt, Options{.session_bus = bus.address()});
  ASSERT_TRUE(wait_load("http://localhost:3000/dashboard")) << program->output();
  const auto window = wait_window(*program, 10s);
  ASSERT_TRUE(window);

  server_->send_command(json{{"navigate", "pexo://localhost/"}});
  std::optional<DocumentView> start_page;
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (!start_page && std::chrono::steady_clock::now() < deadline) {
    for (const DocumentView& doc : documents.of(program->pid())) {
      if (doc.uri == "pexo://localhost/" && !doc.text.empty()) start_page = doc;
    }
    std::this_thread::sleep_for(200ms);
  }
  ASSERT_TRUE(start_page) << program->output();
  EXPECT_EQ(start_page->title, "Pexo Ravude");
  EXPECT_EQ(start_page->text, "Loading\u2026");
  // The window keeps the program's title whatever the page's is.
  EXPECT_EQ(display_->title(*window), "Pexo Ravude");
  close_and_expect_exit_zero(*program, *window);
}

TEST_F(ShellEndToEnd, NoDisplayIsFatal) {
  auto program = start(std::nullopt, Options{.display = false});
  const auto status = program->wait_exit(kExitTimeout);
  ASSERT_TRUE(status) << program->output();
  EXPECT_TRUE(status->signaled && status->signal == SIGABRT) << status->describe();
  EXPECT_NE(program->output().find("error while building Pexo Ravude: "), std::string::npos)
      << program->output();
  EXPECT_TRUE(server_->requested_paths().empty());
}

TEST_F(ShellEndToEnd, TwoStartsAreTwoIndependentWindows) {
  auto first = start(std::nullopt);
  auto second = start(std::nullopt);
  const auto first_window = wait_window(*first, kStartTimeout);
  const auto second_window = wait_window(*second, kStartTimeout);
  ASSERT_TRUE(first_window && second_window) << first->output() << second->output();
  EXPECT_NE(*first_window, *second_window);
  // Both pages load; closing one leaves the other running.
  const auto loads = server_->wait_reports(
      [](const json& r) { return r.value("kind", "") == "load"; }, 2, kStartTimeout);
  EXPECT_EQ(loads.size(), 2U);
  close_and_expect_exit_zero(*first, *first_window);
  std::this_thread::sleep_for(500ms);
  EXPECT_FALSE(second->poll_exit()) << second->output();
  close_and_expect_exit_zero(*second, *second_window);
}

}  // namespace
}  // namespace pexo::e2e
