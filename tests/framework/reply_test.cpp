/*
 * Checks Reply, a one-shot channel that hands a ReplyValue, either a json result or an error
 * string, to the callback it was built with. resolve and reject return true only for the first
 * answer. Destroying or overwriting an unanswered Reply rejects it with Reply::unanswered_text.
 * Moving passes the duty to answer along, so each callback fires exactly once.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "framework/core/invoke.hpp"

namespace pexo::fw {
namespace {

// Collects every value delivered to its channels; each callback captures this, so the Collected
// must outlive every Reply built from it.
struct Collected {
  std::vector<ReplyValue> answers;
  Reply channel() {
    return Reply([this](ReplyValue value) { answers.push_back(std::move(value)); });
  }
};

TEST(Reply, DeliversTheFirstAnswerOnly) {
  Collected collected;
  Reply reply = collected.channel();
  EXPECT_FALSE(reply.answered());
  EXPECT_TRUE(reply.resolve(nlohmann::json{{"a", 1}}));
  EXPECT_TRUE(reply.answered());
  // Once answered, later calls return false and deliver nothing, as the size check below confirms.
  EXPECT_FALSE(reply.reject("late"));
  EXPECT_FALSE(reply.resolve(nullptr));
  ASSERT_EQ(collected.answers.size(), 1U);
  EXPECT_EQ(collected.answers[0], ReplyValue(nlohmann::json{{"a", 1}}));
}

TEST(Reply, RejectsWithTheText) {
  Collected collected;
  {
    // The Reply is answered before the inner scope ends, so its destruction adds no second answer.
    Reply reply = collected.channel();
    EXPECT_TRUE(reply.reject("파일을 읽을 수 없습니다: x"));
  }
  ASSERT_EQ(collected.answers.size(), 1U);
  EXPECT_EQ(collected.answers[0], ReplyValue(std::unexpected("파일을 읽을 수 없습니다: x")));
}

TEST(Reply, AChannelDroppedUnansweredRejectsOnce) {
  Collected collected;
  { Reply reply = collected.channel(); }
  ASSERT_EQ(collected.answers.size(), 1U);
  EXPECT_EQ(collected.answers[0], ReplyValue(std::unexpected(std::string(Reply::unanswered_text))));
}

TEST(Reply, MovingKeepsOneAnswerAndOverwritingAnUnansweredChannelRejectsIt) {
  Collected first;
  Collected second;
  Reply a = first.channel();
  Reply b = std::move(a);
  EXPECT_TRUE(a.answered());  // moved from: nothing left to answer
  EXPECT_FALSE(a.resolve(1));
  // Move-assigning over an unanswered Reply first rejects the old call, so first receives an error
  // value, and b then answers to second.
  b = second.channel();  // the call `b` held must not hang
  ASSERT_EQ(first.answers.size(), 1U);
  EXPECT_FALSE(first.answers[0].has_value());
  EXPECT_TRUE(b.resolve(2));
  ASSERT_EQ(second.answers.size(), 1U);
  EXPECT_EQ(second.answers[0], ReplyValue(2));
}

TEST(Reply, AnswersFromAnotherThread) {
  std::atomic<int> delivered{0};
  std::thread::id answered_on;
  Reply reply([&](ReplyValue value) {
    answered_on = std::this_thread::get_id();
    delivered += value.has_value() ? 1 : 100;
  });
  // The callback runs on whichever thread answers, here the worker; delivered adds 1 for a value
  // and 100 for an error, so a total of 1 means exactly one successful answer.
  std::thread worker([r = std::move(reply)]() mutable { r.resolve("done"); });
  const auto worker_id = worker.get_id();
  worker.join();
  EXPECT_EQ(delivered.load(), 1);
  EXPECT_EQ(answered_on, worker_id);
}

}  // namespace
}  // namespace pexo::fw
