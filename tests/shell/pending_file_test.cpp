/*
 * Checks that a PendingFile gives its optional path to exactly one take() call and reports empty
 * after that, both on one thread and when eight threads race for it.
 */
#include "src/lib/pending_file.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace pexo::shell {
namespace {

TEST(PendingFile, HandsThePathOverOnce) {
  PendingFile pending(std::string("notes.txt"));
  EXPECT_EQ(pending.take(), "notes.txt");
  EXPECT_EQ(pending.take(), std::nullopt);
  EXPECT_EQ(pending.take(), std::nullopt);

  PendingFile none(std::nullopt);
  EXPECT_EQ(none.take(), std::nullopt);
  EXPECT_EQ(none.take(), std::nullopt);
}

TEST(PendingFile, OnlyOneOfManyConcurrentTakersGetsThePath) {
  PendingFile pending(std::string("a b/문서.txt"));
  std::atomic<int> got{0};
  // go holds every thread back until all eight exist, so their take() calls overlap; 8 threads
  // times 100 tries make 800 calls, and exactly one of them may get the path.
  std::atomic<bool> go{false};
  std::vector<std::thread> takers;
  for (int i = 0; i < 8; ++i) {
    takers.emplace_back([&] {
      while (!go.load()) std::this_thread::yield();
      for (int k = 0; k < 100; ++k) {
        if (auto path = pending.take()) {
          EXPECT_EQ(*path, "a b/문서.txt");
          ++got;
        }
      }
    });
  }
  go = true;
  for (auto& t : takers) t.join();
  EXPECT_EQ(got.load(), 1);
}

}  // namespace
}  // namespace pexo::shell
