// Starts the real program as a child process with a chosen environment and
// collects its standard error; every wait is bounded.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace pexo::e2e {

// How the child ended, as waitpid reports it.
struct ExitStatus {
  bool exited = false;  // ended by exit(); `code` holds its status
  int code = 0;
  bool signaled = false;  // ended by a signal; `signal` holds it
  int signal = 0;

  [[nodiscard]] std::string describe() const;
};

class ProgramProcess {
 public:
  // Starts `program` with `args` (argument 0 is added) and exactly `environment`,
  // in its own process group, with standard input from /dev/null and standard
  // output and error captured.
  ProgramProcess(const std::string& program, const std::vector<std::string>& args,
                 const std::map<std::string, std::string>& environment,
                 const std::string& working_folder = {});
  ProgramProcess(const ProgramProcess&) = delete;
  ProgramProcess& operator=(const ProgramProcess&) = delete;
  // Kills the child's process group if it still runs, and reaps it.
  ~ProgramProcess();

  [[nodiscard]] pid_t pid() const { return pid_; }
  [[nodiscard]] bool started() const { return pid_ > 0; }

  // Waits up to `timeout` for the child to end.
  [[nodiscard]] std::optional<ExitStatus> wait_exit(std::chrono::milliseconds timeout);
  // The status, if it has ended by now.
  [[nodiscard]] std::optional<ExitStatus> poll_exit();

  // Everything written to standard error (and output) so far.
  [[nodiscard]] std::string output() const;
  // Waits up to `timeout` until the output holds `text`.
  [[nodiscard]] bool wait_output(const std::string& text, std::chrono::milliseconds timeout) const;

 private:
  void kill_group();

  pid_t pid_ = -1;
  int output_fd_ = -1;
  std::optional<ExitStatus> status_;
  mutable std::mutex mutex_;
  std::string output_;
  std::atomic<bool> stop_reading_{false};
  std::thread reader_;
};

}  // namespace pexo::e2e
