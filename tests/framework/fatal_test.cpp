/*
 * Checks that fatal() prints one report and then dies by SIGABRT. The report names the current
 * thread, gives the caller's source position relative to the source tree, and ends with the
 * message. Also checks that run_on_named_thread runs a body on a new thread with the given name
 * and stack size, and returns the body's result or a SystemError. Each death test matches stderr
 * against an anchored regular expression built from a captured std::source_location, so the whole
 * report must match.
 */
#include "framework/core/fatal.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <array>
#include <csignal>
#include <cstdint>
#include <limits>
#include <string>

#include "framework/core/named_thread.hpp"

namespace pexo::fw {
namespace {

// Drops the PEXO_SOURCE_DIR prefix and the separator after it, so /src/tests/x.cpp under /src
// becomes tests/x.cpp, then appends line and column as the report does. The file must lie under
// that folder, or substr throws std::out_of_range.
std::string position(const std::source_location& where) {
  return std::string(where.file_name()).substr(std::string(PEXO_SOURCE_DIR).size() + 1) + ":" +
         std::to_string(where.line()) + ":" + std::to_string(where.column());
}

TEST(FatalDeathTest, ReportsTheMainThreadThePositionAndTheMessageThenAborts) {
  // The threadsafe style re-executes the test binary for the child instead of only forking, which
  // matters once the parent process has threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Captured here and passed explicitly, so the expected position is exactly this line and column.
  const auto here = std::source_location::current();
  EXPECT_EXIT(fatal("invalid PEXO_APP_URL: RelativeUrlWithoutBase", here),
              testing::KilledBySignal(SIGABRT),
              "^thread 'main' failed at " + position(here) +
                  ":\ninvalid PEXO_APP_URL: RelativeUrlWithoutBase\n$");
}

TEST(FatalDeathTest, NamesTheThreadItFailedOn) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto here = std::source_location::current();
  // 8U << 20U asks for 8 MiB of stack; the result is discarded because the child process aborts
  // inside the body before it could be used.
  EXPECT_EXIT((void)run_on_named_thread("manifest", 8U << 20U, [&] { fatal("boom", here); }),
              testing::KilledBySignal(SIGABRT),
              "^thread 'manifest' failed at " + position(here) + ":\nboom\n$");
}

TEST(FatalDeathTest, TakesThePositionOfItsCaller) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // No location is passed, so fatal's default must pick up this call site; the file part is fixed,
  // while line and column match any digits.
  EXPECT_EXIT(fatal("x"), testing::KilledBySignal(SIGABRT),
              "failed at tests/framework/fatal_test.cpp:[0-9]+:[0-9]+:\nx\n$");
}

TEST(NamedThread, RunsTheBodyOnANamedThreadWithTheStackAndReturnsItsResult) {
  const auto caller = std::this_thread::get_id();
  // The body reads back its own name, stack size and thread id from inside the new thread, and the
  // tuple comes out as the expected value.
  const auto result = run_on_named_thread("manifest", 8U << 20U, [&] {
    std::array<char, 32> name{};
    pthread_getname_np(pthread_self(), name.data(), name.size());
    pthread_attr_t attributes;
    std::size_t stack = 0;
    // pthread_getattr_np fills attributes describing the running thread, and they must be
    // destroyed after use.
    pthread_getattr_np(pthread_self(), &attributes);
    pthread_attr_getstacksize(&attributes, &stack);
    pthread_attr_destroy(&attributes);
    return std::tuple(std::string(name.data()), stack, std::this_thread::get_id() != caller);
  });
  ASSERT_TRUE(result);
  const auto& [name, stack, other_thread] = *result;
  EXPECT_EQ(name, "manifest");
  // Only a lower bound is checked, since the reported size can exceed the requested 8 MiB.
  EXPECT_GE(stack, std::size_t{8} << 20U);
  EXPECT_TRUE(other_thread);
}

TEST(NamedThread, CutsLongNamesAtACharacterBoundary) {
  const auto name = [](std::string_view wanted) {
    return *run_on_named_thread(wanted, 1U << 20U, [] {
      std::array<char, 32> buffer{};
      pthread_getname_np(pthread_self(), buffer.data(), buffer.size());
      return std::string(buffer.data());
    });
  };
  // Linux thread names hold 15 bytes plus the terminator, so the 24-byte name keeps its first 15.
  EXPECT_EQ(name("a-rather-long-thread-name"), "a-rather-long-t");
  // 13 ASCII bytes, then a three-byte character that does not fit whole.
  EXPECT_EQ(name("abcdefghijklm\xED\x95\x9C"), "abcdefghijklm");
}

TEST(NamedThread, ReportsAFailedCreationWithoutRunningTheBody) {
  bool ran = false;
  // Half of SIZE_MAX cannot be allocated as a stack, so creation fails and the body must never be
  // scheduled.
  const auto result =
      run_on_named_thread("huge", std::numeric_limits<std::size_t>::max() / 2, [&] { ran = true; });
  ASSERT_FALSE(result);
  EXPECT_FALSE(ran);
  // The exact errno depends on the system, so the expected text is assembled from whatever code
  // came back, using strerrorname_np and message().
  const SystemError error = result.error();
  EXPECT_NE(error.code, 0);
  EXPECT_EQ(error.debug_text(), "SystemError { errno: " + std::to_string(error.code) +
                                    ", name: \"" + strerrorname_np(error.code) + "\", message: \"" +
                                    error.message() + "\" }");
}

TEST(SystemError, DebugFormOfAKnownErrno) {
  // EAGAIN is 11 on Linux, so this text is fully fixed.
  EXPECT_EQ(SystemError{EAGAIN}.debug_text(),
            "SystemError { errno: 11, name: \"EAGAIN\", message: \"Resource temporarily "
            "unavailable\" }");
}

}  // namespace
}  // namespace pexo::fw
