// Reading a 50 MB file into its LocalFile record and JSON text, against the
// bare work of reading the file and encoding it once; and decoding a 50 MB
// document for saving, against decoding it into a warm buffer.
//
// Each floor is the fastest of several runs into warm buffers, measured
// before the benchmarks in the same run; "ratio_to_floor" is the benchmark's
// time per iteration over its floor (1.0 = no cost beyond the floor).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "base64/base64.hpp"
#include "src/lib/commands/local_file.hpp"
#include "src/lib/commands/local_file_json.hpp"
#include "src/lib/commands/save_file.hpp"

namespace {

constexpr std::size_t kSize = 50'000'000;

// A file of random bytes, removed at exit, and its Base64 text.
struct Fixture {
  std::string path;
  std::string text;  // the content as Base64
  Fixture() {
    std::string pattern = "/tmp/pexo-bench-read-XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) std::abort();
    path = pattern;
    std::string content(kSize, '\0');
    std::mt19937_64 rng(42);
    for (std::size_t i = 0; i + 8 <= kSize; i += 8) {
      const std::uint64_t word = rng();
      std::memcpy(content.data() + i, &word, sizeof word);
    }
    if (::write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size())) {
      std::abort();
    }
    ::close(fd);
    text = pexo::base64::encode(content);
  }
  ~Fixture() { ::unlink(path.c_str()); }
  Fixture(const Fixture&) = delete;
  Fixture& operator=(const Fixture&) = delete;
};

const Fixture& fixture() {
  static const Fixture instance;
  return instance;
}

void read_whole(const std::string& path, std::uint8_t* into) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  std::size_t done = 0;
  while (done < kSize) {
    const ssize_t got = ::read(fd, into + done, kSize - done);
    if (got <= 0) std::abort();
    done += static_cast<std::size_t>(got);
  }
  ::close(fd);
}

double g_read_floor_seconds = 0;
double g_decode_floor_seconds = 0;

void measure_floors() {
  const std::size_t room = pexo::base64::max_decoded_size(fixture().text.size());
  const auto buffer = std::make_unique<std::uint8_t[]>(room);
  std::string out(pexo::base64::encoded_size(kSize), '\0');
  double best = 1e9;
  for (int i = 0; i < 10; ++i) {
    const auto start = std::chrono::steady_clock::now();
    read_whole(fixture().path, buffer.get());
    pexo::base64::encode_into({buffer.get(), kSize}, out.data());
    benchmark::ClobberMemory();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count());
  }
  g_read_floor_seconds = best;
  std::printf("read floor (read + encode_into, warm buffers): %.1f ms\n", best * 1e3);

  best = 1e9;
  for (int i = 0; i < 10; ++i) {
    const auto start = std::chrono::steady_clock::now();
    if (!pexo::base64::decode_into(fixture().text, {buffer.get(), room})) std::abort();
    benchmark::ClobberMemory();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count());
  }
  g_decode_floor_seconds = best;
  std::printf("decode floor (decode_into, warm buffer): %.1f ms\n", best * 1e3);
}

// Times the loop by the wall clock and reports ms per iteration and the ratio.
class Timed {
 public:
  Timed(benchmark::State& state, double floor_seconds)
      : state_(state), floor_(floor_seconds), start_(std::chrono::steady_clock::now()) {}
  ~Timed() {
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start_;
    const double each = took.count() / static_cast<double>(state_.iterations());
    state_.counters["ms"] = each * 1e3;
    state_.counters["ratio_to_floor"] = each / floor_;
  }
  Timed(const Timed&) = delete;
  Timed& operator=(const Timed&) = delete;

 private:
  benchmark::State& state_;
  double floor_;
  std::chrono::steady_clock::time_point start_;
};

// The floor again, with buffers allocated for each file as a command must.
void BM_read_and_encode_fresh_buffers(benchmark::State& state) {
  const Timed timed(state, g_read_floor_seconds);
  for (auto _ : state) {
    const auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(kSize);
    const auto out = std::make_unique_for_overwrite<char[]>(pexo::base64::encoded_size(kSize));
    read_whole(fixture().path, buffer.get());
    pexo::base64::encode_into({buffer.get(), kSize}, out.get());
    benchmark::DoNotOptimize(out.get());
  }
}

// The record with its JSON text, ready for a raw-JSON reply.
void BM_read_file_record(benchmark::State& state) {
  const Timed timed(state, g_read_floor_seconds);
  for (auto _ : state) {
    auto record = pexo::commands::read_file_record(fixture().path);
    if (!record) state.SkipWithError(record.error().c_str());
    std::string json = std::move(*record).take_json_text();
    benchmark::DoNotOptimize(json.data());
  }
}

// Today's reply: the record turned into a JSON object for Reply::resolve,
// then written out as the bridge would.
void BM_read_file_record_via_json_value(benchmark::State& state) {
  const Timed timed(state, g_read_floor_seconds);
  for (auto _ : state) {
    std::string text;
    pexo::fw::Reply reply([&](pexo::fw::ReplyValue value) {
      if (value) text = value->dump();
    });
    pexo::commands::reply_file_record(pexo::commands::read_file_record(fixture().path), reply);
    benchmark::DoNotOptimize(text.data());
  }
}

// The document as save_local_file decodes it before writing.
void BM_decode_for_save(benchmark::State& state) {
  const Timed timed(state, g_decode_floor_seconds);
  for (auto _ : state) {
    auto bytes = pexo::commands::decode_for_save(fixture().text);
    if (!bytes) state.SkipWithError(bytes.error().c_str());
    benchmark::DoNotOptimize(bytes->data());
  }
}

}  // namespace

BENCHMARK(BM_read_and_encode_fresh_buffers)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_read_file_record)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_read_file_record_via_json_value)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_decode_for_save)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  measure_floors();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
