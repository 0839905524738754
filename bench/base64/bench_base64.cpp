// Throughput of encoding and strict decoding 50 MB, against a memcpy of the same buffer.
//
// "GB/s" counts the 50,000,000 plain bytes (read when encoding, written when
// decoding); "ratio_to_memcpy" is the speed relative to the fastest of several
// memcpy runs of those bytes, measured before the benchmarks in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base64/base64.hpp"

namespace {

// A multiple of 8 (6,250,000 words of 8 bytes), so the fill loop in Data writes every byte of the
// buffer.
constexpr std::size_t kSize = 50'000'000;

// Built once through data(): random plain bytes for encoding and their Base64 text for decoding,
// so that decode benchmarks get valid input of a known length.
struct Data {
  std::vector<std::uint8_t> plain;
  std::string text;
  Data() : plain(kSize) {
    std::mt19937_64 rng(42);
    // The seeded generator gives the same bytes on every run; i + 8 <= kSize stops before a
    // partial word, which cannot happen with this kSize.
    for (std::size_t i = 0; i + 8 <= kSize; i += 8) {
      const std::uint64_t word = rng();
      std::memcpy(plain.data() + i, &word, sizeof word);
    }
    text = pexo::base64::encode(plain);
  }
};

const Data& data() {
  // The first call generates and encodes the 50 MB. That call comes inside the first timed memcpy
  // of measure_floor, whose inflated time the minimum over 15 runs discards.
  static const Data instance;
  return instance;
}

double g_memcpy_seconds = 0;  // the floor: fastest memcpy of kSize bytes

void measure_floor() {
  // Filled with 1 so that every page of the destination is touched before timing, and page faults
  // stay out of the floor.
  std::vector<std::uint8_t> out(kSize, 1);
  // Larger than any real run, so the first measurement always replaces it.
  double best = 1e9;
  for (int i = 0; i < 15; ++i) {
    const auto start = std::chrono::steady_clock::now();
    std::memcpy(out.data(), data().plain.data(), kSize);
    // Keeps the compiler from dropping or moving the copy, since nothing reads out before the loop
    // ends.
    benchmark::ClobberMemory();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count());
  }
  benchmark::DoNotOptimize(out.data());
  // Kept for Timed, which turns it into the ratio of each benchmark.
  g_memcpy_seconds = best;
}

// Times the benchmark loop by the wall clock, so that both figures are plain numbers.
class Timed {
 public:
  explicit Timed(benchmark::State& state)
      : state_(state), start_(std::chrono::steady_clock::now()) {}
  // Runs when the inner block of a benchmark closes, just after its loop, so the buffers declared
  // outside that block are freed outside the measured time.
  ~Timed() {
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start_;
    const auto n = static_cast<double>(state_.iterations());
    state_.SetBytesProcessed(state_.iterations() * static_cast<std::int64_t>(kSize));
    // Example: 10 iterations in 0.5 s give 10 * 50,000,000 / 0.5 / 1e9 = 1.0 GB/s.
    state_.counters["GB/s"] = n * static_cast<double>(kSize) / took.count() / 1e9;
    // Memcpy time over this benchmark's time per iteration: a 5 ms floor and 50 ms per iteration
    // give 0.1, and 1.0 would match memcpy.
    state_.counters["ratio_to_memcpy"] = n * g_memcpy_seconds / took.count();
  }
  Timed(const Timed&) = delete;
  Timed& operator=(const Timed&) = delete;

 private:
  benchmark::State& state_;
  std::chrono::steady_clock::time_point start_;
};

void BM_memcpy(benchmark::State& state) {
  std::vector<std::uint8_t> out(kSize, 1);
  {
    const Timed timed(state);
    for (auto _ : state) {
      std::memcpy(out.data(), data().plain.data(), kSize);
      benchmark::ClobberMemory();
    }
  }
}

void BM_encode_into(benchmark::State& state) {
  // Sized once before timing, so the loop measures encoding alone; BM_encode pays for a fresh
  // string in every iteration.
  std::string out(pexo::base64::encoded_size(kSize), '\0');
  {
    const Timed timed(state);
    for (auto _ : state) {
      pexo::base64::encode_into(data().plain, out.data());
      benchmark::ClobberMemory();
    }
  }
}

void BM_encode(benchmark::State& state) {
  {
    const Timed timed(state);
    for (auto _ : state) {
      std::string text = pexo::base64::encode(data().plain);
      benchmark::DoNotOptimize(text.data());
    }
  }
}

void BM_decode_into(benchmark::State& state) {
  // Room for the decoded bytes, allocated and touched before timing; the check below compares the
  // count written against kSize.
  std::vector<std::uint8_t> out(pexo::base64::max_decoded_size(data().text.size()), 1);
  {
    const Timed timed(state);
    for (auto _ : state) {
      auto written = pexo::base64::decode_into(data().text, out);
      if (!written || *written != kSize) state.SkipWithError("decode failed");
      benchmark::ClobberMemory();
    }
  }
}

void BM_decode(benchmark::State& state) {
  {
    const Timed timed(state);
    for (auto _ : state) {
      auto bytes = pexo::base64::decode(data().text);
      if (!bytes || bytes->size() != kSize) state.SkipWithError("decode failed");
      benchmark::DoNotOptimize(bytes->data());
    }
  }
}

// Each iteration moves 50 MB, so milliseconds suit the reported time.
BENCHMARK(BM_memcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_encode_into)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_encode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_decode_into)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_decode)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // An unknown flag ends the program with 1 before any measuring.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // The floor is taken before any benchmark runs, and it also builds Data.
  measure_floor();
  std::printf("memcpy floor: %.2f GB/s\n", static_cast<double>(kSize) / g_memcpy_seconds / 1e9);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
