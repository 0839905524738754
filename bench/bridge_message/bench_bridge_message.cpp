// Decoding one page message that carries a 50 MB file as Base64 (a save's
// 70 MB call), against the least any decoder must do with it.
//
// The floor finds the end of the Base64 text with memchr and copies the text
// out once: the cost of a decoder that handles the long escape-free string in
// bulk. "ratio_to_floor" is the decode's time over the floor's, the floor
// measured before the benchmarks in the same run; "MB/s" counts the message's
// bytes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <variant>

#include "framework/bridge/bridge_key.hpp"
#include "framework/bridge/bridge_message.hpp"

namespace {

using pexo::fw::bridge::BridgeKey;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kBase64Size = 69'905'068;  // a 52,428,800-byte file

struct Fixture {
  BridgeKey key;
  std::string message;
  std::size_t text_size = 0;
};

const Fixture& fixture() {
  static const Fixture made = [] {
    auto key = BridgeKey::draw();
    if (!key) std::abort();
    std::string text(kBase64Size, 'A');
    for (std::size_t i = 0; i < text.size(); ++i) {
      text[i] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"[(i * 7919) % 64];
    }
    const nlohmann::json args = {{"base64Data", text}, {"suggestedName", "report.pdf"}};
    std::string message = pexo::fw::bridge::encode_call(
        key->text(), "0123456789abcdef0123456789abcdef", "save_local_file", args);
    return Fixture{std::move(*key), std::move(message), text.size()};
  }();
  return made;
}

double g_floor_seconds = 0;

// Finds the long string's closing quote and copies the string out.
std::string floor_copy(const std::string& message) {
  const char* begin = std::strstr(message.c_str(), "\"base64Data\":\"") + 14;
  const auto* end = static_cast<const char*>(
      std::memchr(begin, '"', message.size() - static_cast<std::size_t>(begin - message.data())));
  return std::string(begin, end);
}

void measure_floor() {
  double best = 1e9;
  for (int run = 0; run < 7; ++run) {
    const auto start = Clock::now();
    std::string copy = floor_copy(fixture().message);
    const std::chrono::duration<double> took = Clock::now() - start;
    benchmark::DoNotOptimize(copy.data());
    if (copy.size() != fixture().text_size) std::abort();
    best = std::min(best, took.count());
  }
  g_floor_seconds = best;
}

void BM_decode_save_message(benchmark::State& state) {
  const Fixture& made = fixture();
  double seconds = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    auto decoded = pexo::fw::bridge::decode_message(made.message, made.key);
    const std::chrono::duration<double> took = Clock::now() - start;
    const auto* call = std::get_if<pexo::fw::bridge::Call>(&decoded);
    if (call == nullptr ||
        call->args.at("base64Data").get_ref<const std::string&>().size() != made.text_size) {
      state.SkipWithError("the message did not decode to the save call");
      return;
    }
    state.SetIterationTime(took.count());
    seconds += took.count();
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["MB/s"] = n * static_cast<double>(made.message.size()) / seconds / 1e6;
  state.counters["ratio_to_floor"] = seconds / n / g_floor_seconds;
}

BENCHMARK(BM_decode_save_message)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  measure_floor();
  std::printf("floor: finding and copying the 70 MB text %.1f ms\n", g_floor_seconds * 1e3);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
