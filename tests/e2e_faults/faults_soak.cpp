// A soak of the real program, outside CI (scripts/soak runs it): 100,000 small calls and
// 200 reads of a 5 MB file from the page, with the program's resident memory sampled as
// it goes. Memory must stay flat: the last tenth of the run within 10 % of the second.
#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "faults_fixture.hpp"

namespace pexo::e2e_faults {
namespace {

using nlohmann::json;

constexpr int tenths = 10;
// Ten tenths of four samples give 40 steps. Each step makes 100,000 / 40 = 2,500 small calls and
// 200 / 40 = 5 reads; both divide evenly, so the printed totals end at 100,000 and 200.
constexpr int samples_per_tenth = 4;
constexpr int small_calls = 100'000;
constexpr int reads = 200;
constexpr std::size_t read_size = 5 * 1024 * 1024;

// Mean, in MiB, of `count` KiB samples starting at index `from`; from + count must stay within the
// vector and count must be above zero. With 4 samples per tenth, the second tenth is indexes 4 to
// 7.
double mean_mib(const std::vector<std::uint64_t>& kib, std::size_t from, std::size_t count) {
  const auto begin = kib.begin() + static_cast<std::ptrdiff_t>(from);
  // The 0.0 start value makes the sum a double rather than a uint64.
  const auto sum = std::accumulate(
      begin, begin + static_cast<std::ptrdiff_t>(count), 0.0,
      [](double total, std::uint64_t value) { return total + static_cast<double>(value); });
  return sum / static_cast<double>(count) / 1024.0;
}

TEST_F(FaultsEndToEnd, SoakKeepsResidentMemoryFlat) {
  const e2e_commands::TempHome files;
  const auto document = files.files() / "five.bin";
  {
    std::string bytes(read_size, '\0');
    // A fixed seed writes the same 5 MiB of bytes on every run.
    std::mt19937_64 random(5);
    // Each 64-bit draw is cut down to its low byte.
    for (auto& byte : bytes) byte = static_cast<char>(random());
    std::ofstream(document, std::ios::binary) << bytes;
  }
  auto started = start_on_dashboard();
  ASSERT_TRUE(started);
  auto& program = *started->process;

  constexpr int steps = tenths * samples_per_tenth;
  std::vector<std::uint64_t> resident;
  std::cout << std::fixed << std::setprecision(1);
  std::cout << "step  calls  reads  program MiB  web process MiB  small ms (median)  read ms\n";
  int calls_done = 0;
  int reads_done = 0;
  for (int step = 0; step < steps; ++step) {
    const auto small = server_->run({{"do", "roundTrips"},
                                     {"command", "take_pending_file"},
                                     {"args", json::object()},
                                     {"count", small_calls / steps}},
                                    600s);
    // On failure, prints the answer's JSON or "no answer". ASSERT ends the test here, so
    // close_and_expect_exit_zero is not reached.
    ASSERT_TRUE(small && small->value("ok", false)) << (small ? small->dump() : "no answer");
    const auto read = server_->run({{"do", "roundTrips"},
                                    {"command", "read_local_file"},
                                    {"args", {{"path", document.string()}}},
                                    {"count", reads / steps}},
                                   600s);
    ASSERT_TRUE(read && read->value("ok", false)) << (read ? read->dump() : "no answer");
    calls_done += small_calls / steps;
    reads_done += reads / steps;
    // One sample per step, taken after both batches, so `resident` ends with 40 entries.
    const Memory now = memory(program);
    resident.push_back(now.resident_kib);
    const auto web = descendants_named(program.pid(), web_process_name);
    // Shows 0.0 unless exactly one web process is found; one that ends between the lookup and the
    // read shows 0.0 too.
    const double web_mib =
        web.size() == 1 ? mib(memory_of(web.front()).value_or(Memory{}).resident_kib) : 0.0;
    std::cout << std::setw(4) << step + 1 << std::setw(7) << calls_done << std::setw(7)
              << reads_done << std::setw(13) << mib(now.resident_kib) << std::setw(17) << web_mib
              << std::setw(19) << (*small)["medianMs"].get<double>() << std::setw(9)
              << (*read)["medianMs"].get<double>() << "\n";
  }

  // The second tenth is samples 4 to 7 and the last is samples 36 to 39; the first tenth is never
  // compared.
  const double second = mean_mib(resident, samples_per_tenth, samples_per_tenth);
  const double last = mean_mib(resident, (tenths - 1) * samples_per_tenth, samples_per_tenth);
  std::cout << "second tenth " << second << " MiB, last tenth " << last << " MiB (" << std::showpos
            << (last / second - 1.0) * 100.0 << std::noshowpos << " %), peak "
            << mib(memory(program).peak_kib) << " MiB\n";
  // Flat both ways: with a second tenth of 200 MiB, the last must lie between 180 and 220 MiB.
  EXPECT_LE(last, second * 1.1);
  EXPECT_GE(last, second * 0.9);

  close_and_expect_exit_zero(program, started->window);
}

}  // namespace
}  // namespace pexo::e2e_faults
