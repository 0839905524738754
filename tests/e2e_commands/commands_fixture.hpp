// The real program under X against the command page on the development origin: starting
// instances in folders of their own, calling commands from the page, watching the windows,
// and key presses into them.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "page_server.hpp"
#include "program_process.hpp"
#include "session_bus.hpp"
#include "temp_home.hpp"
#include "x11_windows.hpp"

namespace pexo::e2e_commands {

using namespace std::chrono_literals;

inline constexpr auto start_timeout = 40s;  // the first page load, sanitizer builds included
inline constexpr auto call_timeout = 30s;
inline constexpr std::string_view development_page = "http://localhost:3000/dashboard";

using e2e::TempHome;

class CommandsEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override;

  struct Options {
    std::vector<std::string> args{};
    std::optional<std::string> app_url{};  // none: PEXO_APP_URL unset
    std::string session_bus{};             // "": a private one of its own
    // Runs on the instance's folders before it starts.
    std::function<void(const TempHome& home)> prepare{};
  };
  // Starts an instance with folders of its own (home()) and a private session bus.
  std::unique_ptr<e2e::ProgramProcess> start(const Options& options);
  // The folders of the instance started last.
  [[nodiscard]] const TempHome& home() const { return *homes_.back(); }

  // The first load report of `href` from `server` since the last start.
  std::optional<nlohmann::json> wait_load(const PageServer& server, std::string_view href);
  // Starts an instance on the development page and waits for its window and
  // its page; fails the test (and returns none) otherwise.
  struct Started {
    std::unique_ptr<e2e::ProgramProcess> process;
    unsigned long window = 0;
  };
  std::optional<Started> start_on_dashboard(const Options& options);
  std::optional<Started> start_on_dashboard();

  // A top-level window of `process` other than those in `known`, once mapped.
  std::optional<unsigned long> wait_new_window(e2e::ProgramProcess& process,
                                               const std::vector<unsigned long>& known,
                                               std::chrono::milliseconds timeout);
  // Waits until the window's title is `title`; returns the last title seen.
  std::optional<std::string> wait_title(unsigned long window, const std::string& title,
                                        std::chrono::milliseconds timeout);

  // The page calls `command` with `args`; its result ({"ok", "value"|"error", "ms"}).
  nlohmann::json call(std::string command, nlohmann::json args = nlohmann::json::object());
  // The same on the page of another server.
  nlohmann::json call_on(PageServer& server, std::string command, nlohmann::json args);
  // The same, without waiting for the answer: the step's id.
  int call_later(std::string command, nlohmann::json args = nlohmann::json::object());

  // Real key presses: the window takes the X input focus, then xdotool types
  // `keys` (xdotool commands and their arguments) into it.
  void press(unsigned long window, const std::vector<std::string>& keys);

  void close_and_expect_exit_zero(e2e::ProgramProcess& process, unsigned long window);

  std::optional<e2e::X11Display> display_;
  std::unique_ptr<PageServer> server_;
  std::vector<std::unique_ptr<TempHome>> homes_;
  std::vector<std::unique_ptr<e2e::SessionBus>> buses_;  // ended before their homes go
  std::size_t reports_before_start_ = 0;
};

}  // namespace pexo::e2e_commands
