/*
 * Drives the program under X against a page server on port 3000, the development origin, for the
 * end-to-end tests. `start` gives each instance its own TempHome and, unless one is passed in, its
 * own session bus. It also records how many page reports came before launch, so that `wait_load`
 * only sees reports from the new instance. `start_on_dashboard` combines these with a wait for the
 * window. `call`, `call_on` and `call_later` ask a page to run a command and return its JSON
 * answer or the step id. `wait_new_window`, `wait_title`, `press` and `close_and_expect_exit_zero`
 * watch and drive the X windows.
 */
#include "commands_fixture.hpp"

#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <thread>

#include "private_network.hpp"
#include "program_environment.hpp"

namespace pexo::e2e_commands {

void CommandsEndToEnd::SetUp() {
  // This comes before anything else runs, so every instance and helper process started later uses
  // the private network.
  e2e::use_private_network();
  ASSERT_NE(std::getenv("DISPLAY"), nullptr)
      << "needs an X display: run under scripts/with-display";
  // A busy X server may be slow to take a new client.
  for (int attempt = 0; attempt < 400 && !display_; ++attempt) {
    display_ = e2e::X11Display::open();
    if (!display_) std::this_thread::sleep_for(50ms);
  }
  ASSERT_TRUE(display_) << "cannot open the X display " << std::getenv("DISPLAY");
  // Port 3000 is the development origin that `development_page` names, so this server serves the
  // page that has the bridge.
  server_ = std::make_unique<PageServer>(3000);
  ASSERT_TRUE(server_->listening()) << "127.0.0.1:3000 is taken";
}

std::unique_ptr<e2e::ProgramProcess> CommandsEndToEnd::start(const Options& options) {
  // Each start adds a new folder set and keeps the older ones alive, so `home()` always refers to
  // the instance started last.
  homes_.push_back(std::make_unique<TempHome>());
  const auto& root = homes_.back()->root();
  // Without a session bus the toolkit would launch one that outlives the test.
  std::string bus = options.session_bus;
  // An empty `session_bus` means a private bus under this home's runtime folder; it is stored in
  // `buses_` so it lives as long as the fixture.
  if (bus.empty()) {
    buses_.push_back(std::make_unique<e2e::SessionBus>((root / "runtime").string()));
    bus = buses_.back()->address();
    EXPECT_FALSE(bus.empty()) << buses_.back()->output();
  }
  auto env = e2e::program_environment(root, bus);
  if (options.app_url) env["PEXO_APP_URL"] = *options.app_url;
  // The hook runs after the environment is built and before the process exists, so it can set up
  // files or handlers that the program finds at startup.
  if (options.prepare) options.prepare(*homes_.back());
  // The report count at launch lets `wait_load` skip load reports from earlier instances on the
  // same server.
  reports_before_start_ = server_ ? server_->report_count() : 0;
  auto process = std::make_unique<e2e::ProgramProcess>(PEXO_PROGRAM, options.args, env);
  EXPECT_TRUE(process->started()) << "cannot start " << PEXO_PROGRAM;
  return process;
}

std::optional<nlohmann::json> CommandsEndToEnd::wait_load(const PageServer& server,
                                                          std::string_view href) {
  return server.wait_report(
      [&](const nlohmann::json& r) {
        // Both the kind and the exact href must match, so a load of some other page on the same
        // server does not count.
        return r.value("kind", "") == "load" && r.value("href", "") == href;
      },
      start_timeout, &server == server_.get() ? reports_before_start_ : 0);
}

std::optional<CommandsEndToEnd::Started> CommandsEndToEnd::start_on_dashboard(
    const Options& options) {
  // The window id stays 0 until the window is found, and `Started` is returned only after that.
  Started started{start(options), 0};
  const auto loaded = wait_load(*server_, development_page);
  if (!loaded) {
    ADD_FAILURE() << "no load report from " << development_page << "\n"
                  << started.process->output();
    return std::nullopt;
  }
  // The dashboard page must report that it can see the bridge; a missing bridge fails the test but
  // still returns the started instance.
  EXPECT_EQ((*loaded)["hasBridge"], true);
  const auto window = wait_new_window(*started.process, {}, 10s);
  if (!window) {
    ADD_FAILURE() << "no window\n" << started.process->output();
    return std::nullopt;
  }
  started.window = *window;
  return started;
}

std::optional<CommandsEndToEnd::Started> CommandsEndToEnd::start_on_dashboard() {
  return start_on_dashboard(Options{});
}

std::optional<unsigned long> CommandsEndToEnd::wait_new_window(
    e2e::ProgramProcess& process, const std::vector<unsigned long>& known,
    std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The loop stops early if the process exits, so a crash does not use up the whole timeout.
  while (std::chrono::steady_clock::now() < deadline && !process.poll_exit()) {
    for (const unsigned long window : display_->windows_of(process.pid())) {
      // Returns the first window of the process that is not in `known`; with an empty `known` that
      // is any window at all.
      if (std::find(known.begin(), known.end(), window) == known.end()) return window;
    }
    std::this_thread::sleep_for(20ms);
  }
  return std::nullopt;
}

std::optional<std::string> CommandsEndToEnd::wait_title(unsigned long window,
                                                        const std::string& title,
                                                        std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::optional<std::string> seen = display_->title(window);
  // The title is read once before the loop, so a title that is already right returns at once. On
  // timeout the last title seen is returned, so the caller's EXPECT_EQ shows what the window
  // actually had.
  while (seen != title && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(20ms);
    seen = display_->title(window);
  }
  return seen;
}

int CommandsEndToEnd::call_later(std::string command, nlohmann::json args) {
  // Only sends the step and returns its id; the answer is collected later through the server's
  // `wait_result` with that id.
  return server_->send(
      {{"do", "call"}, {"command", std::move(command)}, {"args", std::move(args)}});
}

nlohmann::json CommandsEndToEnd::call(std::string command, nlohmann::json args) {
  return call_on(*server_, std::move(command), std::move(args));
}

nlohmann::json CommandsEndToEnd::call_on(PageServer& server, std::string command,
                                         nlohmann::json args) {
  // The description is built before `command` and `args` are moved into the request, so it is
  // still readable in the failure message.
  const std::string shown = command + " " + args.dump();
  auto result = server.run(
      {{"do", "call"}, {"command", std::move(command)}, {"args", std::move(args)}}, call_timeout);
  if (!result) {
    ADD_FAILURE() << "no result for " << shown;
    // On timeout the result is an empty object, so the callers' `outcome()` and `.value()` still
    // work and only their comparisons fail.
    return nlohmann::json::object();
  }
  return *result;
}

void CommandsEndToEnd::press(unsigned long window, const std::vector<std::string>& keys) {
  // `windowfocus --sync` comes first in the same xdotool run, so the keys go only to the window
  // once it has the input focus.
  std::vector<std::string> args = {"windowfocus", "--sync", std::to_string(window)};
  args.insert(args.end(), keys.begin(), keys.end());
  // The helper is given only DISPLAY as its environment.
  e2e::ProgramProcess xdotool("/usr/bin/xdotool", args, {{"DISPLAY", std::getenv("DISPLAY")}});
  ASSERT_TRUE(xdotool.started());
  const auto status = xdotool.wait_exit(20s);
  ASSERT_TRUE(status && status->exited && status->code == 0) << xdotool.output();
}

void CommandsEndToEnd::close_and_expect_exit_zero(e2e::ProgramProcess& process,
                                                  unsigned long window) {
  // The window gets a close request like a user's, and the program must then exit on its own with
  // status 0 within 20 s.
  display_->request_close(window);
  const auto status = process.wait_exit(20s);
  ASSERT_TRUE(status) << "still running after the close request\n" << process.output();
  EXPECT_TRUE(status->exited && status->code == 0) << status->describe() << "\n"
                                                   << process.output();
}

}  // namespace pexo::e2e_commands
