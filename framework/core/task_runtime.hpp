// Worker threads on which tasks may block (a dialog waits there) without holding up other tasks.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/task.hpp"

namespace pexo::fw {

// A pool that never makes a task wait for a free worker: when every worker is
// busy (typically blocked on a dialog), spawn() starts another one. Workers
// that stay idle for `idle_timeout` end. All members are thread-safe.
class TaskRuntime {
 public:
  struct Options {
    std::string thread_name = "pexo-task";  // cut to 15 bytes by the system
    std::chrono::milliseconds idle_timeout{30'000};
  };

  TaskRuntime();
  explicit TaskRuntime(Options options);
  TaskRuntime(const TaskRuntime&) = delete;
  TaskRuntime& operator=(const TaskRuntime&) = delete;
  // Same as shutdown().
  ~TaskRuntime();

  // Starts the task on a worker (idle or new). Any thread. After shutdown the
  // task is destroyed unrun and the result is false.
  bool spawn(Task task);

  // Stops taking tasks, lets every task already spawned run to its end, and
  // joins the workers. A task that never ends keeps this waiting. Idempotent.
  void shutdown();

  // Workers alive now, busy or idle.
  [[nodiscard]] std::size_t worker_count() const;
  // Workers waiting for a task now.
  [[nodiscard]] std::size_t idle_count() const;

 private:
  void work();

  Options options_;
  mutable std::mutex mutex_;
  std::condition_variable work_ready_;
  std::condition_variable all_ended_;
  std::deque<Task> queue_;
  std::map<std::thread::id, std::thread> workers_;
  std::vector<std::thread> ended_;  // workers that have left work(), still to be joined
  std::size_t idle_ = 0;
  bool stopping_ = false;
};

}  // namespace pexo::fw
