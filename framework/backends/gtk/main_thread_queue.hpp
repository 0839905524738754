// Tasks posted from any thread, run one at a time on the GLib main context in posting order.
#pragma once

#include <glib.h>

#include <deque>
#include <mutex>

#include "framework/backends/gtk/gobject_ptr.hpp"
#include "framework/core/task.hpp"

namespace pexo::fw::gtk {

class MainThreadQueue {
 public:
  // Runs the tasks on `context` (the thread-default one of the main thread).
  explicit MainThreadQueue(GMainContext* context);
  MainThreadQueue(const MainThreadQueue&) = delete;
  MainThreadQueue& operator=(const MainThreadQueue&) = delete;
  ~MainThreadQueue();

  // Any thread. False, with the task destroyed unrun, once closed.
  bool post(Task task);
  // Refuses further posts and destroys the queued tasks unrun.
  void close();

 private:
  static gboolean dispatch(gpointer self);
  // Runs the oldest task; true while more are queued.
  bool run_one();

  GMainContext* context_;
  std::mutex mutex_;
  std::deque<Task> tasks_;
  bool closed_ = false;
  // Attached while tasks are queued; one task per dispatch, so that window
  // events and redraws interleave with a long run of posted work.
  SourcePtr source_;
};

}  // namespace pexo::fw::gtk
