/*
 * Answers dialogs from a background thread started in the constructor. The thread first snapshots
 * the process's visible windows, then polls xdotool until a window outside that snapshot appears.
 * It then records the time, waits the settle delay, focuses the window and presses Return, and
 * waits for the window to go before looking for the next one. finish joins the thread and copies
 * the answers out under the mutex. The destructor sets stop_ first, so the polling loops end
 * early.
 */
#include "dialog_answerer.hpp"

#include <algorithm>
#include <sstream>

#include "child_process.hpp"

namespace pexo::bench {
namespace {

using namespace std::chrono_literals;

// The visible top-level windows of `pid`, as xdotool finds them by _NET_WM_PID.
std::vector<std::string> windows_of(pid_t pid) {
  // A failing xdotool leaves output empty, giving no windows. The list is sorted so that run can
  // binary-search it.
  std::string output;
  run_to_end("/usr/bin/xdotool", {"search", "--onlyvisible", "--pid", std::to_string(pid)}, 5s,
             &output);
  std::vector<std::string> windows;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty()) windows.push_back(line);
  }
  std::sort(windows.begin(), windows.end());
  return windows;
}

}  // namespace

// Uses the system clock, not the steady one, so its times compare with the page's.
double wall_clock_ms() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  return std::chrono::duration<double, std::milli>(since_epoch).count();
}

DialogAnswerer::DialogAnswerer(pid_t pid, int count, std::chrono::milliseconds settle,
                               std::chrono::milliseconds timeout)
    : thread_([=, this] { run(pid, count, settle, timeout); }) {}

DialogAnswerer::~DialogAnswerer() {
  // stop_ is only checked between polls, so this can still wait for xdotool calls in progress,
  // each bounded by 5 s.
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

std::vector<DialogAnswerer::Answer> DialogAnswerer::finish() {
  // Unlike the destructor, does not set stop_: it waits until count dialogs are answered or one
  // times out.
  if (thread_.joinable()) thread_.join();
  const std::lock_guard held(mutex_);
  return answers_;
}

void DialogAnswerer::run(pid_t pid, int count, std::chrono::milliseconds settle,
                         std::chrono::milliseconds timeout) {
  // The main window is there before the first dialog; anything new is a dialog.
  const std::vector<std::string> before = windows_of(pid);
  for (int i = 0; i < count && !stop_; ++i) {
    // One deadline per dialog covers both its appearance and its going away.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string dialog;
    while (dialog.empty() && !stop_ && std::chrono::steady_clock::now() < deadline) {
      for (const std::string& window : windows_of(pid)) {
        // When several new windows are visible, the last one listed is taken.
        if (!std::binary_search(before.begin(), before.end(), window)) dialog = window;
      }
      if (dialog.empty()) std::this_thread::sleep_for(2ms);
    }
    // A dialog that never appears ends the answering; later ones are not waited for.
    if (dialog.empty()) return;
    const double shown = wall_clock_ms();
    std::this_thread::sleep_for(settle);
    run_to_end("/usr/bin/xdotool", {"windowfocus", "--sync", dialog}, 5s);
    run_to_end("/usr/bin/xdotool", {"key", "--clearmodifiers", "Return"}, 5s);
    const double answered = wall_clock_ms();
    {
      const std::lock_guard held(mutex_);
      answers_.push_back({shown, answered});
    }
    // The next dialog can only come once this one has gone.
    while (!stop_ && std::chrono::steady_clock::now() < deadline) {
      const auto now = windows_of(pid);
      if (!std::binary_search(now.begin(), now.end(), dialog)) break;
      std::this_thread::sleep_for(2ms);
    }
  }
}

}  // namespace pexo::bench
