#include "framework/backends/gtk/main_thread_queue.hpp"

#include <utility>

namespace pexo::fw::gtk {

MainThreadQueue::MainThreadQueue(GMainContext* context) : context_(context) {}

MainThreadQueue::~MainThreadQueue() {
  close();
}

bool MainThreadQueue::post(Task task) {
  std::unique_lock lock(mutex_);
  if (closed_) {
    lock.unlock();
    return false;  // `task` is destroyed here, outside the lock
  }
  tasks_.push_back(std::move(task));
  if (!source_) {
    GSource* source = g_idle_source_new();
    // Posted work comes before redraws, as posted messages do on other platforms.
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(source, &MainThreadQueue::dispatch, this, nullptr);
    g_source_set_static_name(source, "pexo posted tasks");
    g_source_attach(source, context_);  // thread-safe; wakes the loop
    source_ = SourcePtr(source);
  }
  return true;
}

void MainThreadQueue::close() {
  std::deque<Task> dropped;
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    dropped.swap(tasks_);
    source_.reset();
  }
  // Destroyed outside the lock: a task's captures may post or wait.
  dropped.clear();
}

gboolean MainThreadQueue::dispatch(gpointer self) {
  return static_cast<MainThreadQueue*>(self)->run_one() ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

bool MainThreadQueue::run_one() {
  Task task;
  {
    std::lock_guard lock(mutex_);
    if (tasks_.empty()) {
      source_ = SourcePtr();  // detached: GLib drops it after this dispatch returns
      return false;
    }
    task = std::move(tasks_.front());
    tasks_.pop_front();
  }
  task();
  task = nullptr;
  std::lock_guard lock(mutex_);
  if (tasks_.empty() && !closed_) {
    source_ = SourcePtr();
    return false;
  }
  return !closed_;
}

}  // namespace pexo::fw::gtk
