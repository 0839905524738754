/*
 * Checks TaskRuntime, a pool of named worker threads that grows when every existing worker is
 * busy. It reuses idle workers, ends those idle longer than idle_timeout, and on shutdown finishes
 * what was already spawned before refusing more. Gate and Counter give both tasks and the test
 * thread a bounded wait over a mutex and condition variable. A pool that loses or stalls a task
 * therefore fails an assertion instead of hanging.
 */
#include "framework/core/task_runtime.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>

namespace pexo::fw {
namespace {

using namespace std::chrono_literals;

// A gate that tasks wait on, with a bound so that a broken pool fails the test
// instead of hanging it.
class Gate {
 public:
  // Waits until opened; false when `limit` passed first.
  bool wait(std::chrono::milliseconds limit = 10s) {
    // wait_for with a predicate rechecks open_ under the lock, so an open() that came before the
    // wait is not missed and spurious wakeups are ignored.
    std::unique_lock lock(mutex_);
    return opened_cv_.wait_for(lock, limit, [this] { return open_; });
  }
  void open() {
    std::lock_guard lock(mutex_);
    // Set under the lock before notifying, so a waiter between its check and its sleep cannot miss
    // the change.
    open_ = true;
    opened_cv_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable opened_cv_;
  bool open_ = false;
};

// Counts events and lets a thread block until a count is reached, with the same bounded wait as
// Gate.
class Counter {
 public:
  void add() {
    std::lock_guard lock(mutex_);
    ++count_;
    // notify_all, because several waiters may be waiting for different counts.
    changed_.notify_all();
  }
  bool wait_for_count(int wanted, std::chrono::milliseconds limit = 10s) {
    std::unique_lock lock(mutex_);
    // The test is >= rather than ==, so a waiter arriving after the count passed its target still
    // returns at once.
    return changed_.wait_for(lock, limit, [&] { return count_ >= wanted; });
  }
  int count() {
    std::lock_guard lock(mutex_);
    return count_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int count_ = 0;
};

TEST(TaskRuntime, RunsManyBlockedTasksAtOnce) {
  constexpr int tasks = 20;
  TaskRuntime runtime;
  Gate release;
  Counter started;
  std::atomic<int> released{0};
  for (int i = 0; i < tasks; ++i) {
    ASSERT_TRUE(runtime.spawn([&] {
      started.add();
      // Counts only tasks whose wait ended because the gate opened, not because the 10 s limit ran
      // out.
      if (release.wait()) ++released;
    }));
  }
  // All twenty are blocked at the same time: none waits for a free worker.
  ASSERT_TRUE(started.wait_for_count(tasks)) << started.count() << " started";
  // Twenty tasks blocked at the same time need twenty workers, so the pool must not cap them.
  EXPECT_EQ(runtime.worker_count(), static_cast<std::size_t>(tasks));
  release.open();
  // shutdown waits for the released tasks and ends every worker, which the two checks below rely
  // on.
  runtime.shutdown();
  EXPECT_EQ(released.load(), tasks);
  EXPECT_EQ(runtime.worker_count(), 0U);
}

TEST(TaskRuntime, ReusesIdleWorkers) {
  TaskRuntime runtime;
  Counter done;
  for (int round = 1; round <= 5; ++round) {
    ASSERT_TRUE(runtime.spawn([&] { done.add(); }));
    ASSERT_TRUE(done.wait_for_count(round));
    // Wait until the worker is idle again before the next spawn.
    for (int i = 0; i < 1000 && runtime.idle_count() == 0; ++i) std::this_thread::sleep_for(1ms);
  }
  EXPECT_EQ(runtime.worker_count(), 1U);
}

TEST(TaskRuntime, IdleWorkersEnd) {
  // A 20 ms idle timeout lets all workers end well inside the 5 s polling loop below.
  TaskRuntime runtime(TaskRuntime::Options{.thread_name = "pexo-task", .idle_timeout = 20ms});
  Counter done;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(runtime.spawn([&] { done.add(); }));
  ASSERT_TRUE(done.wait_for_count(3));
  for (int i = 0; i < 5000 && runtime.worker_count() > 0; ++i) std::this_thread::sleep_for(1ms);
  EXPECT_EQ(runtime.worker_count(), 0U);
  // And the pool comes back when needed.
  ASSERT_TRUE(runtime.spawn([&] { done.add(); }));
  EXPECT_TRUE(done.wait_for_count(4));
}

TEST(TaskRuntime, ShutdownRunsWhatWasSpawnedAndRefusesMore) {
  Counter done;
  Gate gate;
  std::atomic<bool> destroyed_unrun{false};
  {
    TaskRuntime runtime;
    for (int i = 0; i < 4; ++i) {
      ASSERT_TRUE(runtime.spawn([&] {
        // Tasks block until the gate opens, so some may still be running when shutdown is called,
        // and shutdown must wait for them.
        gate.wait();
        done.add();
      }));
    }
    gate.open();
    runtime.shutdown();
    EXPECT_EQ(done.count(), 4);
    // A move-only capture that sets the flag when its last holder is destroyed; a moved-from Flag
    // holds null and sets nothing.
    struct Flag {
      std::atomic<bool>* flag;
      Flag(std::atomic<bool>* f) : flag(f) {}
      Flag(Flag&& other) noexcept : flag(std::exchange(other.flag, nullptr)) {}
      ~Flag() {
        if (flag != nullptr) *flag = true;
      }
    };
    // After shutdown spawn returns false and the body never runs, so done stays at 4, yet the
    // refused task's captures are still destroyed, which sets destroyed_unrun.
    EXPECT_FALSE(runtime.spawn([flag = Flag(&destroyed_unrun), &done] { done.add(); }));
  }
  EXPECT_TRUE(destroyed_unrun.load());
  EXPECT_EQ(done.count(), 4);
}

TEST(TaskRuntime, WorkersCarryTheRuntimesName) {
  TaskRuntime runtime(TaskRuntime::Options{.thread_name = "pexo-task", .idle_timeout = 1s});
  std::mutex mutex;
  std::string name;
  Counter done;
  ASSERT_TRUE(runtime.spawn([&] {
    std::array<char, 32> buffer{};
    pthread_getname_np(pthread_self(), buffer.data(), buffer.size());
    // The name is written on the worker and read on the test thread, so both sides take the mutex.
    std::lock_guard lock(mutex);
    name = buffer.data();
    done.add();
  }));
  ASSERT_TRUE(done.wait_for_count(1));
  std::lock_guard lock(mutex);
  EXPECT_EQ(name, "pexo-task");
}

}  // namespace
}  // namespace pexo::fw
