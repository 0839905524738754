// Answers from any thread reach the page once, on the main thread, each with its own call.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <stdexcept>
#include <thread>

#include "bridge_harness.hpp"
#include "framework/core/task_runtime.hpp"

namespace pexo::bridge_test {
namespace {

using nlohmann::json;

// The reply is moved into a spawned task, so the dispatcher returns before any answer exists. The
// first resolve reports true; any later resolve or reject on the same reply reports false and
// never reaches the page.
TEST(CallThreads, AnAnswerFromAWorkerArrivesOnce) {
  std::thread::id answered_on;
  BridgeApp app([&](fw::Invoke& call) {
    if (call.command != "save_local_file") return false;
    const auto app_handle = call.webview.app();
    // answered_on is captured by reference and read only after run has returned.
    return app_handle.tasks().spawn([&answered_on, reply = std::move(call.reply)]() mutable {
      answered_on = std::this_thread::get_id();
      EXPECT_TRUE(reply.resolve("from a worker"));
      EXPECT_FALSE(reply.resolve("twice"));
      EXPECT_FALSE(reply.reject("and a rejection"));
    });
  });
  const auto main_thread = std::this_thread::get_id();
  app.run([&](fw::headless::HeadlessBackend& page) {
    page.simulate_commit("main", std::string(development));
    EXPECT_EQ(wait(page.simulate_call("main", "save_local_file")), resolved("\"from a worker\""));
  });
  // The answer came from the task's thread, not the main thread, yet the page still got exactly
  // one outcome.
  EXPECT_NE(answered_on, main_thread);
}

// Holds 800 replies at once, then answers them from four threads in shuffled order. Each call must
// still get the answer built from its own argument.
TEST(CallThreads, AThousandCallsInFlightEachGetTheirOwnAnswer) {
  constexpr int calls = 1000;
  // With calls = 1000, the calls numbered 0, 5, 10 and so on (200 of them) are named "nope", so
  // 800 reach the dispatcher.
  constexpr std::size_t dispatched = calls * 4 / 5;  // every fifth call is refused first
  std::mutex mutex;
  std::condition_variable all_held;
  std::vector<std::pair<int, fw::Reply>> held;
  BridgeApp app([&](fw::Invoke& call) {
    if (call.command != "take_pending_file") return false;
    std::lock_guard lock(mutex);
    held.emplace_back(call.args.at("n").get<int>(), std::move(call.reply));
    // Fires when the 800th reply is stored, so the driver starts answering only once every
    // dispatched call is held.
    if (held.size() == dispatched) all_held.notify_all();
    return true;
  });
  app.run([&](fw::headless::HeadlessBackend& page) {
    page.simulate_commit("main", std::string(development));
    std::vector<std::future<fw::headless::PageOutcome>> outcomes;
    for (int n = 0; n < calls; ++n) {
      // Every fifth call is refused before the dispatcher, and answered in order with the rest.
      outcomes.push_back(
          page.simulate_call("main", n % 5 == 0 ? "nope" : "take_pending_file", json{{"n", n}}));
    }
    {
      std::unique_lock lock(mutex);
      ASSERT_TRUE(all_held.wait_for(lock, std::chrono::seconds(30),
                                    [&] { return held.size() == dispatched; }));
    }
    // Answered by four workers in a shuffled order.
    std::shuffle(held.begin(), held.end(), std::mt19937(42));
    // Worker w answers entries w, w + 4, w + 8 and so on of the shuffled list, so the answers race
    // across four threads in no call order.
    std::vector<std::thread> workers;
    for (std::size_t w = 0; w < 4; ++w) {
      workers.emplace_back([&, w] {
        for (std::size_t i = w; i < held.size(); i += 4) {
          held[i].second.resolve(json{{"n", held[i].first}});
        }
      });
    }
    for (auto& worker : workers) worker.join();
    // Each future must hold its own n, so answers are matched to calls by identity, not by arrival
    // order. The "nope" calls, refused before the dispatcher, carry the ACL rejection.
    for (int n = 0; n < calls; ++n) {
      const auto outcome = wait(std::move(outcomes[static_cast<std::size_t>(n)]));
      ASSERT_TRUE(outcome) << n;
      if (n % 5 == 0) {
        EXPECT_EQ(*outcome, rejected("Command nope not allowed by ACL"));
      } else {
        EXPECT_EQ(*outcome, resolved(json{{"n", n}}.dump()));
      }
    }
  });
}

// A reply dropped unanswered and an exception out of the dispatcher both reach the page as
// unanswered_text, and the loop keeps serving afterwards.
TEST(CallThreads, EveryCallIsAnsweredEvenWhenTheCommandIsNot) {
  BridgeApp app([](fw::Invoke& call) {
    if (call.command == "take_pending_file") {
      // Moved out of the call and destroyed unanswered at the end of this block, so the page
      // receives unanswered_text.
      fw::Reply dropped = std::move(call.reply);  // kept, then let go unanswered
      return true;
    }
    if (call.command == "save_local_file") throw std::runtime_error("a fault in the command");
    if (call.command == "read_local_file") {
      // A record written once, sent as it stands.
      call.reply.resolve_json_text(R"({"name":"a.txt","size":3,"base64":"YWJj"})");
      return true;
    }
    return false;
  });
  app.run([](fw::headless::HeadlessBackend& page) {
    page.simulate_commit("main", std::string(development));
    const auto unanswered = rejected(std::string(fw::Reply::unanswered_text));
    EXPECT_EQ(wait(page.simulate_call("main", "take_pending_file")), unanswered);
    EXPECT_EQ(wait(page.simulate_call("main", "save_local_file")), unanswered);
    EXPECT_EQ(wait(page.simulate_call("main", "read_local_file")),
              resolved(R"({"name":"a.txt","size":3,"base64":"YWJj"})"));
    // The loop still serves calls afterwards.
    EXPECT_EQ(wait(page.simulate_call("main", "open_external")),
              rejected("Command open_external not found"));
  });
}

}  // namespace
}  // namespace pexo::bridge_test
