// A program started for a benchmark: its own process group, a chosen environment, output to a file.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace pexo::bench {

class ChildProcess {
 public:
  // Starts `program` with `args` (argument 0 is added) and exactly
  // `environment` in `folder`, in a process group of its own, with standard
  // input from /dev/null and standard output and error appended to `log`.
  ChildProcess(const std::string& program, const std::vector<std::string>& args,
               const std::map<std::string, std::string>& environment, const std::string& folder,
               const std::string& log);
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  // Ends the whole group (SIGTERM, then SIGKILL after a grace period) and reaps the child.
  ~ChildProcess();

  [[nodiscard]] pid_t pid() const { return pid_; }
  [[nodiscard]] bool started() const { return pid_ > 0; }
  // Whether the child has ended by now.
  [[nodiscard]] bool ended();

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
};

// Runs `program` with `args` to its end, at most `timeout`; its exit status, or -1.
int run_to_end(const std::string& program, const std::vector<std::string>& args,
               std::chrono::milliseconds timeout, std::string* output = nullptr);

}  // namespace pexo::bench
