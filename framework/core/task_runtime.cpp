#include "framework/core/task_runtime.hpp"

#include <pthread.h>

#include <string>
#include <system_error>
#include <utility>

#include "framework/core/fatal.hpp"

namespace pexo::fw {

TaskRuntime::TaskRuntime() : TaskRuntime(Options{}) {}

TaskRuntime::TaskRuntime(Options options) : options_(std::move(options)) {
  if (options_.thread_name.size() > 15) options_.thread_name.resize(15);
}

TaskRuntime::~TaskRuntime() {
  shutdown();
}

bool TaskRuntime::spawn(Task task) {
  std::vector<std::thread> to_join;
  bool accepted = false;
  {
    std::lock_guard lock(mutex_);
    if (!stopping_) {
      accepted = true;
      queue_.push_back(std::move(task));
      // Every queued task needs a waiting worker of its own; otherwise a task
      // blocked on a dialog would hold up the next one.
      if (queue_.size() > idle_) {
        std::thread worker;
        try {
          worker = std::thread([this] { work(); });
        } catch (const std::system_error& error) {
          // The task would wait forever for a worker; better to stop loudly.
          fatal(std::string("unable to start a task worker: ") + error.what());
        }
        const auto id = worker.get_id();
        workers_.emplace(id, std::move(worker));
      } else {
        work_ready_.notify_one();
      }
      to_join.swap(ended_);
    }
  }
  for (auto& worker : to_join) worker.join();
  // A refused task is destroyed here, outside the lock: its destructor may spawn.
  return accepted;
}

void TaskRuntime::work() {
  pthread_setname_np(pthread_self(), options_.thread_name.c_str());
  std::unique_lock lock(mutex_);
  while (true) {
    if (queue_.empty()) {
      if (stopping_) break;
      ++idle_;
      const bool woken = work_ready_.wait_for(lock, options_.idle_timeout,
                                              [this] { return !queue_.empty() || stopping_; });
      --idle_;
      if (!woken) break;  // idle too long
      continue;
    }
    Task task = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    task();
    task = nullptr;  // release what the task owns before taking the lock
    lock.lock();
  }
  // Hand our own thread object over to be joined by someone else.
  auto self = workers_.find(std::this_thread::get_id());
  ended_.push_back(std::move(self->second));
  workers_.erase(self);
  if (workers_.empty()) all_ended_.notify_all();
}

void TaskRuntime::shutdown() {
  std::vector<std::thread> to_join;
  {
    std::unique_lock lock(mutex_);
    stopping_ = true;
    work_ready_.notify_all();
    // The runtime's own worker would wait for itself here, and would go on
    // running in a destroyed runtime afterwards.
    if (workers_.contains(std::this_thread::get_id())) {
      lock.unlock();
      fatal("a task runtime was shut down by one of its own tasks");
    }
    all_ended_.wait(lock, [this] { return workers_.empty(); });
    to_join.swap(ended_);
  }
  for (auto& worker : to_join) worker.join();
}

std::size_t TaskRuntime::worker_count() const {
  std::lock_guard lock(mutex_);
  return workers_.size();
}

std::size_t TaskRuntime::idle_count() const {
  std::lock_guard lock(mutex_);
  return idle_;
}

}  // namespace pexo::fw
