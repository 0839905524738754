/*
 * Exercises the GTK backend's main loop through its public calls. It covers how window closes are
 * reported, how tasks posted from other threads run, what happens to work still queued when the
 * loop ends, and when tasks posted before run() execute. Each test calls backend->run with a ready
 * callback that opens windows or posts work. The loop returns only after something calls quit, and
 * run() hands back that quit code. In the first test the window_closed hook in BackendConfig plays
 * the core's part.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "gtk_test_support.hpp"

namespace pexo::fw::gtk::testing {
namespace {

using LoopTest = BackendTest;

// How a window is asked to go.
enum class CloseBy { Request, Button };

// Runs once per CloseBy. SetUp() at the top of each pass gives it a fresh backend, and
// backend.reset() at the end drops it.
TEST_F(LoopTest, ClosingTheLastWindowIsReportedOnceAndTheCoreEndsTheLoop) {
  for (const CloseBy by : {CloseBy::Request, CloseBy::Button}) {
    SCOPED_TRACE(by == CloseBy::Request ? "close()" : "close button");
    SetUp();
    std::vector<WindowId> closed;
    bool inside_close = false;
    bool reported_inside_close = false;
    BackendConfig config;
    // Records each reported id and notes whether a report arrived while backend->close() was still
    // on the stack. The test expects none did, so close reports must come later from the loop.
    config.window_closed = [&](WindowId id) {
      closed.push_back(id);
      // A sticky or: once any report lands inside close(), the flag stays set.
      reported_inside_close = reported_inside_close || inside_close;
      // What the core does by default: the last window ends the loop.
      if (backend->window(1) == nullptr && backend->window(2) == nullptr) backend->quit(0);
    };
    backend->configure(std::move(config));
    const int code = backend->run([&] {
      NativeWindow* first = open(1, main_window_settings());
      WindowSettings second_settings = main_window_settings();
      second_settings.label = "second";
      NativeWindow* second = open(2, second_settings);
      ASSERT_NE(first, nullptr);
      ASSERT_NE(second, nullptr);
      auto close = [&](WindowId id, NativeWindow* window) {
        if (by == CloseBy::Request) {
          inside_close = true;
          // Both requests are expected to succeed, so a repeat on a window that is already closing
          // is not treated as an unknown id.
          EXPECT_TRUE(backend->close(id).has_value());
          EXPECT_TRUE(backend->close(id).has_value());  // a second request changes nothing
          inside_close = false;
        } else {
          // Sends a synthetic delete event instead of calling close(), which is the path a
          // title-bar close button takes.
          send_delete(GTK_WIDGET(window->window()));
        }
      };
      close(1, first);
      // Waits for the report rather than checking at once, since closing is reported later. After
      // it, id 1 is unknown to lookups and set_title, while id 2 still answers.
      ASSERT_TRUE(wait_until([&] { return closed.size() == 1; }));
      EXPECT_EQ(backend->window(1), nullptr);
      EXPECT_FALSE(backend->set_title(1, "gone").has_value());
      EXPECT_TRUE(backend->set_title(2, "still here").has_value());
      close(2, second);
      // The loop ends from window_closed; nothing after this runs if it does.
    });
    // Code 0 comes from the quit(0) in window_closed, which runs once both ids were reported, in
    // closing order.
    EXPECT_EQ(code, 0);
    EXPECT_EQ(closed, (std::vector<WindowId>{1, 2}));
    EXPECT_FALSE(reported_inside_close);
    backend.reset();
  }
}

// Four threads each post 200 numbered tasks while the ready callback blocks in join(), so all 800
// are queued before any can run. Each task appends to its own thread's vector without a lock, and
// off_main counts any task that ran off the main thread.
TEST_F(LoopTest, PostedTasksRunOnTheMainThreadInPostingOrder) {
  constexpr int threads = 4;
  constexpr int per_thread = 200;
  const auto main_thread = std::this_thread::get_id();
  std::vector<std::vector<int>> ran(threads);
  std::atomic<int> off_main{0};
  const int code = backend->run([&] {
    std::vector<std::thread> posters;
    for (int t = 0; t < threads; ++t) {
      posters.emplace_back([&, t] {
        for (int i = 0; i < per_thread; ++i) {
          EXPECT_TRUE(backend->post([&, t, i] {
            if (std::this_thread::get_id() != main_thread) ++off_main;
            ran[static_cast<std::size_t>(t)].push_back(i);
          }));
        }
      });
    }
    for (auto& poster : posters) poster.join();
    // Posted after all the others, so it runs last.
    EXPECT_TRUE(backend->post([&] { backend->quit(7); }));
  });
  EXPECT_EQ(code, 7);
  EXPECT_EQ(off_main.load(), 0);
  // Each thread's list must read 0..199 in order even though the threads interleave. No order
  // across threads is checked.
  for (int t = 0; t < threads; ++t) {
    std::vector<int> expected(per_thread);
    for (int i = 0; i < per_thread; ++i) expected[static_cast<std::size_t>(i)] = i;
    EXPECT_EQ(ran[static_cast<std::size_t>(t)], expected) << "thread " << t;
  }
}

// quit(3) in the first task ends the loop before the second task runs, and quit(5) is ignored.
// Checking that witness's use count is back to 1 shows the unrun task was destroyed, not kept with
// its captures.
TEST_F(LoopTest, WorkLeftAtTheEndIsDroppedAndLaterPostsFail) {
  auto witness = std::make_shared<int>(0);
  bool late_task_ran = false;
  const int code = backend->run([&] {
    EXPECT_TRUE(backend->post([&] {
      backend->quit(3);
      backend->quit(5);  // the first code stands
    }));
    EXPECT_TRUE(backend->post([&late_task_ran, witness] { late_task_ran = true; }));
  });
  EXPECT_EQ(code, 3);
  EXPECT_FALSE(late_task_ran);
  EXPECT_EQ(witness.use_count(), 1) << "the dropped task still holds its captures";
  // Once run() has returned, post refuses work and must not hold on to the task either.
  EXPECT_FALSE(backend->post([witness] {}));
  EXPECT_EQ(witness.use_count(), 1);
}

// A post made before run() is accepted and queued. The expected order shows it runs after the
// ready callback but before tasks posted from inside that callback.
TEST_F(LoopTest, TasksPostedBeforeTheLoopRunAfterItIsReady) {
  std::vector<std::string> order;
  ASSERT_TRUE(backend->post([&] { order.push_back("posted"); }));
  const int code = backend->run([&] {
    order.push_back("ready");
    EXPECT_TRUE(backend->post([&] {
      order.push_back("posted from ready");
      backend->quit(0);
    }));
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(order, (std::vector<std::string>{"ready", "posted", "posted from ready"}));
}

}  // namespace
}  // namespace pexo::fw::gtk::testing
