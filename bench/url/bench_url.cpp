// URL parsing speed over two mixes of inputs, against copying the same inputs.
//
// "wpt" is every input of the WPT urltestdata.json that parses (with its base
// where it has one); "typical" is a set of application-style absolute URLs.
// items/s counts URLs; "ratio_to_copy" is the parser's speed relative to the
// floor: copying each input of the mix into a new std::string, the least work
// that yields an owned string per URL, timed (best of several) in this run
// before the benchmarks.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "url/url.hpp"

namespace {

using pexo::url::Url;

struct Case {
  std::string input;
  std::optional<Url> base;
};

std::vector<Case> wpt_mix() {
  std::ifstream file(std::string(PEXO_TESTDATA_DIR) + "/wpt/urltestdata.json", std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  std::vector<Case> cases;
  const auto data = nlohmann::json::parse(text.str(), nullptr, false);
  if (data.is_discarded()) {
    std::fprintf(stderr, "urltestdata.json does not load\n");
    return cases;
  }
  for (const auto& test : data) {
    if (!test.is_object() || test.contains("failure")) {
      continue;
    }
    Case c{test.at("input").get<std::string>(), std::nullopt};
    if (!test.at("base").is_null()) {
      c.base = *Url::parse(test.at("base").get<std::string>());
    }
    if (Url::parse(c.input, c.base ? &*c.base : nullptr)) {
      cases.push_back(std::move(c));
    }
  }
  return cases;
}

std::vector<Case> typical_mix() {
  const char* inputs[] = {
      "http://127.0.0.1:3000/dashboard",
      "https://www.example.com/",
      "https://app.example.com/workspace/documents/2024/report.docx?version=3&mode=edit#page=4",
      "https://user@mail.example.org/inbox?folder=archive",
      "http://localhost:3000/api/v1/files/list?path=%2Fhome%2Fuser&sort=name",
      "https://cdn.example.net/assets/fonts/NanumGothic-Regular.woff2",
      "https://example.com/search?q=%ED%95%9C%EA%B8%80&lang=ko",
      "file:///home/user/Documents/notes.txt",
      "mailto:support@example.com",
      "https://[2001:db8::1]:8443/status",
      "HTTPS://Example.COM:443/a/./b/../c",
      "wss://realtime.example.com/socket?token=abc123",
  };
  std::vector<Case> cases;
  for (const char* input : inputs) {
    cases.push_back({input, std::nullopt});
  }
  return cases;
}

const std::vector<Case>& mix(int which) {
  static const std::vector<Case> wpt = wpt_mix();
  static const std::vector<Case> typical = typical_mix();
  return which == 0 ? wpt : typical;
}

double g_floor_seconds[2] = {0, 0};  // the floor of each mix: one copy of every input

void measure_floors() {
  for (int which = 0; which < 2; ++which) {
    double best = 1e9;
    for (int round = 0; round < 200; ++round) {
      const auto start = std::chrono::steady_clock::now();
      for (const Case& c : mix(which)) {
        std::string copy(c.input);
        benchmark::DoNotOptimize(copy.data());
      }
      const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
      best = std::min(best, took.count());
    }
    g_floor_seconds[which] = best;
  }
}

// Times the benchmark loop by the wall clock, so that both figures are plain numbers.
class Timed {
 public:
  Timed(benchmark::State& state, int which)
      : state_(state), which_(which), start_(std::chrono::steady_clock::now()) {}
  ~Timed() {
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start_;
    const auto n = static_cast<double>(state_.iterations());
    const auto urls = static_cast<std::int64_t>(mix(which_).size());
    state_.SetItemsProcessed(state_.iterations() * urls);
    state_.counters["ratio_to_copy"] = n * g_floor_seconds[which_] / took.count();
  }
  Timed(const Timed&) = delete;
  Timed& operator=(const Timed&) = delete;

 private:
  benchmark::State& state_;
  int which_;
  std::chrono::steady_clock::time_point start_;
};

void BM_copy(benchmark::State& state) {
  const int which = static_cast<int>(state.range(0));
  const Timed timed(state, which);
  for (auto _ : state) {
    for (const Case& c : mix(which)) {
      std::string copy(c.input);
      benchmark::DoNotOptimize(copy.data());
    }
  }
}

void BM_parse(benchmark::State& state) {
  const int which = static_cast<int>(state.range(0));
  const Timed timed(state, which);
  for (auto _ : state) {
    for (const Case& c : mix(which)) {
      auto url = Url::parse(c.input, c.base ? &*c.base : nullptr);
      benchmark::DoNotOptimize(url);
    }
  }
}

BENCHMARK(BM_copy)->ArgName("wpt0_typical1")->Arg(0)->Arg(1);
BENCHMARK(BM_parse)->ArgName("wpt0_typical1")->Arg(0)->Arg(1);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  measure_floors();
  std::printf("inputs: wpt %zu, typical %zu; copy floor: %.0f ns and %.0f ns per mix\n",
              mix(0).size(), mix(1).size(), g_floor_seconds[0] * 1e9, g_floor_seconds[1] * 1e9);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
