// The real program under bad input and load: malformed messages by the thousand, ten
// thousand calls at once, and the window closed while work is under way. Every close
// ends the process with 0.
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <thread>

#include "faults_fixture.hpp"

namespace pexo::e2e_faults {
namespace {

using e2e_commands::call_timeout;
using e2e_commands::TempHome;
using nlohmann::json;

// A file of `size` bytes that do not compress.
void write_noise(const std::filesystem::path& path, std::size_t size) {
  std::string bytes(size, '\0');
  std::mt19937_64 random(11);
  for (auto& byte : bytes) byte = static_cast<char>(random());
  std::ofstream(path, std::ios::binary) << bytes;
}

// Resident memory until it is within `limit_kib` of `base_kib`, for at most
// `timeout`: the engine hands large buffers back to the system on a timer.
Memory settled_memory(const e2e::ProgramProcess& program, std::uint64_t base_kib,
                      std::uint64_t limit_kib, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  auto now = memory_of(program.pid()).value_or(Memory{});
  while (now.resident_kib > base_kib + limit_kib && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(250ms);
    now = memory_of(program.pid()).value_or(now);
  }
  return now;
}

constexpr std::uint64_t memory_limit_kib = 20 * 1024;

// For the programs started from here on. Under the address sanitizer freed
// blocks wait in a quarantine of 256 MB before they are reused or returned:
// they would count as held.
void without_sanitizer_quarantine() {
  std::string options = "quarantine_size_mb=0:allocator_release_to_os_interval_ms=200";
  if (const char* given = std::getenv("ASAN_OPTIONS")) options = std::string(given) + ":" + options;
  ::setenv("ASAN_OPTIONS", options.c_str(), 1);
}

void print_memory(const std::string& what, const Memory& before, const Memory& right_after,
                  const Memory& after) {
  std::cout << "[ figures  ] " << what << "; program resident " << mib(before.resident_kib)
            << " MiB before, " << mib(right_after.resident_kib) << " MiB right after, "
            << mib(after.resident_kib) << " MiB settled, peak " << mib(after.peak_kib) << " MiB\n";
}

TEST_F(FaultsEndToEnd, MalformedMessagesAreRefusedOrDroppedAndTheMemoryComesBack) {
  constexpr int messages = 10'000;
  constexpr std::uint64_t limit_kib = memory_limit_kib;
  without_sanitizer_quarantine();
  const TempHome files;
  std::ofstream(files.files() / "note.txt") << "still here";
  auto started = start_on_dashboard();
  ASSERT_TRUE(started);
  auto& program = *started->process;

  // A round of every small kind first: what the first use of each path grows
  // the heap by is reused afterwards, and is no memory held for a message.
  const auto warm_up =
      run_module("malformed", "run",
                 {{"count", 400}, {"batch", 100}, {"timeoutMs", 20000}, {"withLarge", false}}, 60s);
  ASSERT_TRUE(warm_up && (*warm_up)["failures"].empty()) << program.output();
  const Memory before = memory(program);

  const auto begun = std::chrono::steady_clock::now();
  const auto outcome = run_module(
      "malformed", "run", {{"count", messages}, {"batch", 100}, {"timeoutMs", 40000}}, 120s);
  ASSERT_TRUE(outcome) << program.output();
  const auto took = std::chrono::steady_clock::now() - begun;
  EXPECT_EQ((*outcome)["sent"], messages);
  EXPECT_EQ((*outcome)["unsettled"], 0);
  EXPECT_EQ((*outcome)["failures"], json::array()) << (*outcome)["failures"].dump(1);
  EXPECT_FALSE(program.poll_exit()) << program.output();

  // The real commands still answer.
  EXPECT_EQ(call("take_pending_file").value("value", json("missing")), nullptr);
  const json read = call("read_local_file", {{"path", (files.files() / "note.txt").string()}});
  EXPECT_EQ(read.value("value", json()),
            (json{{"name", "note.txt"}, {"size", 10}, {"base64", "c3RpbGwgaGVyZQ=="}}))
      << read;

  const Memory right_after = memory(program);
  const Memory after = settled_memory(program, before.resident_kib, limit_kib, 15s);
  print_memory(
      std::to_string((*outcome)["sent"].get<int>()) + " malformed messages of " +
          std::to_string((*outcome)["kinds"].size()) + " kinds in " +
          std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()) +
          " ms",
      before, right_after, after);
  for (const auto& [kind, counts] : (*outcome)["kinds"].items()) {
    std::cout << "[ figures  ]   " << kind << ": " << counts["sent"] << ", slowest batch "
              << counts["maxMs"] << " ms\n";
  }
  EXPECT_LE(after.resident_kib, before.resident_kib + limit_kib);

  close_and_expect_exit_zero(program, started->window);
}

// The page API sends it whole; the bridge reads no further than the key.
TEST_F(FaultsEndToEnd, AnArgumentOf200MegabytesIsRefusedAndItsMemoryComesBack) {
  without_sanitizer_quarantine();
  auto started = start_on_dashboard();
  ASSERT_TRUE(started);
  auto& program = *started->process;
  // The first message of this size grows what stays mapped for any later one
  // (the sanitizer's shadow of the engine's buffers, for one); the second
  // shows what a message leaves behind.
  const auto first = run_module("malformed", "oversized", {{"timeoutMs", 50000}}, 60s);
  ASSERT_TRUE(first && (*first)["failures"].empty()) << program.output();
  std::this_thread::sleep_for(2s);  // the engine returns large buffers on a timer
  const Memory before = memory(program);

  const auto outcome = run_module("malformed", "oversized", {{"timeoutMs", 50000}}, 60s);
  ASSERT_TRUE(outcome) << program.output();
  EXPECT_EQ((*outcome)["sent"], 1);
  EXPECT_EQ((*outcome)["failures"], json::array()) << (*outcome)["failures"].dump(1);
  EXPECT_EQ(call("take_pending_file").value("value", json("missing")), nullptr);

  const Memory right_after = memory(program);
  const Memory after = settled_memory(program, before.resident_kib, memory_limit_kib, 15s);
  print_memory("an argument of 200 MB refused in " +
                   std::to_string((*outcome)["kinds"].begin()->value("maxMs", 0)) + " ms",
               before, right_after, after);
  EXPECT_LE(after.resident_kib, before.resident_kib + memory_limit_kib);
  EXPECT_EQ(display_->windows_of(program.pid()).size(), 1U) << "a dialog opened for the call";

  close_and_expect_exit_zero(program, started->window);
}

TEST_F(FaultsEndToEnd, TenThousandCallsInFlightEachGetTheirOwnAnswer) {
  constexpr int calls = 10'000;
  constexpr int distinct_files = 16;
  const TempHome files;
  for (int i = 0; i < distinct_files; ++i) {
    const std::string name = "f" + std::to_string(i) + ".txt";
    std::ofstream(files.files() / name) << name;
  }
  auto started = start_on_dashboard();
  ASSERT_TRUE(started);
  auto& program = *started->process;

  const auto outcome = run_module(
      "load", "inFlight",
      {{"count", calls}, {"folder", files.files().string()}, {"files", distinct_files}}, 120s);
  ASSERT_TRUE(outcome) << program.output();
  EXPECT_EQ((*outcome)["answered"], calls);
  EXPECT_EQ((*outcome)["wrong"], json::array()) << (*outcome)["wrong"].dump(1);
  std::cout << "[ figures  ] " << calls << " calls in flight at once: " << (*outcome)["granted"]
            << " granted, " << (*outcome)["refused"] << " refused, each with its own answer\n";
  EXPECT_EQ(program.output().find("CRITICAL"), std::string::npos) << program.output();

  close_and_expect_exit_zero(program, started->window);
}

TEST_F(FaultsEndToEnd, ClosingWithASaveDialogOpenEndsWithZero) {
  auto started = start_on_dashboard();
  ASSERT_TRUE(started);
  auto& program = *started->process;
  (void)call_later("save_local_file", {{"base64Data", "YWJj"}, {"suggestedName", "open.txt"}});
  const auto dialog = wait_new_window(program, {started->window}, 20s);
  ASSERT_TRUE(dialog) << "no dialog\n" << program.output();

  close_and_expect_exit_zero(program, started->window);
  EXPECT_EQ(program.output().find("[pexo] save_local_file"), std::string::npos);
}

TEST_F(FaultsEndToEnd, ClosingWhileAFiftyMegabyteReadIsAnsweredEndsWithZero) {
  const TempHome files;
  const auto big = files.files() / "big.bin";
  write_noise(big, 52'428'800);
  auto started = start_on_dashboard();
  ASSERT_TRUE(started);
  auto& program = *started->process;

  (void)call_later("read_local_file", {{"path", big.string()}});
  // The read runs on the main thread: the close request waits behind it and
  // arrives while the answer is on its way to the page.
  ASSERT_TRUE(program.wait_output("[pexo] read_local_file: " + big.string(), 20s))
      << program.output();
  close_and_expect_exit_zero(program, started->window);
}

TEST_F(FaultsEndToEnd, ClosingWithAHundredCallsInFlightEndsWithZero) {
  const TempHome files;
  const auto note = files.files() / "note.bin";
  write_noise(note, 64 * 1024);
  auto started = start_on_dashboard();
  ASSERT_TRUE(started);
  auto& program = *started->process;

  const auto busy =
      run_module("load", "keepBusy", {{"count", 100}, {"path", note.string()}}, call_timeout);
  ASSERT_TRUE(busy) << program.output();
  // Calls are answered and started again while the window goes.
  ASSERT_TRUE(program.wait_output("[pexo] read_local_file: ", 10s)) << program.output();
  std::this_thread::sleep_for(300ms);
  close_and_expect_exit_zero(program, started->window);
}

}  // namespace
}  // namespace pexo::e2e_faults
