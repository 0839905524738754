// Answers the shell's save dialogs the way a user does: waits for each one to
// appear on the X display and presses Return, noting when it did.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pexo::bench {

class DialogAnswerer {
 public:
  // Starts answering the next `count` dialogs of process `pid` (through
  // xdotool), each at least `settle` after it appeared; gives up on a dialog
  // that does not appear within `timeout`.
  DialogAnswerer(pid_t pid, int count, std::chrono::milliseconds settle,
                 std::chrono::milliseconds timeout);
  DialogAnswerer(const DialogAnswerer&) = delete;
  DialogAnswerer& operator=(const DialogAnswerer&) = delete;
  ~DialogAnswerer();

  struct Answer {
    double shown_ms;     // wall clock, ms since the epoch: the dialog was first seen
    double answered_ms;  // wall clock: Return has been pressed
  };
  // Waits for the answering to end and gives what was done, in order.
  [[nodiscard]] std::vector<Answer> finish();

 private:
  void run(pid_t pid, int count, std::chrono::milliseconds settle,
           std::chrono::milliseconds timeout);

  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<Answer> answers_;
  std::thread thread_;
};

// The wall clock in ms since the epoch, as the page's performance.timeOrigin counts.
[[nodiscard]] double wall_clock_ms();

}  // namespace pexo::bench
