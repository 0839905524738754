// Cost of the permission check's URL pattern test on a pre-parsed page address.
//
// "ns_per_call" is wall-clock time per test; "ratio_to_floor" compares it with
// the fastest of several runs of a hand-written origin check (scheme, host and
// port compared directly) on the same URL, measured before the benchmarks in
// the same run; "allocs_per_call" counts operator new calls inside the loop.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "url/url.hpp"
#include "urlpattern/urlpattern.hpp"

namespace {

// Counts every call of the replaced operator new, from any thread. Relaxed order is enough because
// only the total is read, before and after each timed loop.
std::atomic<std::size_t> g_allocations{0};

void* counted_allocation(std::size_t size, std::size_t alignment) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  // Each operator new must return a distinct non-null pointer, so a zero-byte request becomes one
  // byte.
  if (size == 0) size = 1;
  // aligned_alloc takes a size that is a multiple of the alignment, so the size is rounded up. For
  // example, size 10 with alignment 64 gives (10 + 63) / 64 * 64 = 64. Callers that pass 0 for the
  // alignment take the malloc branch.
  void* memory = alignment > alignof(std::max_align_t)
                     ? std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment)
                     : std::malloc(size);
  // Throwing operator new must throw bad_alloc rather than return null.
  if (memory == nullptr) throw std::bad_alloc();
  return memory;
}

}  // namespace

// Every allocation through operator new in this program is counted.
void* operator new(std::size_t size) {
  return counted_allocation(size, 0);
}
void* operator new[](std::size_t size) {
  return counted_allocation(size, 0);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
  return counted_allocation(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return counted_allocation(size, static_cast<std::size_t>(alignment));
}
// The nothrow forms share the counter and turn the failure into a null return.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return counted_allocation(size, 0);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return counted_allocation(size, 0);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
// Memory from both malloc and aligned_alloc is released by free, so every delete form ignores its
// size and alignment arguments.
void operator delete(void* memory) noexcept {
  std::free(memory);
}
void operator delete[](void* memory) noexcept {
  std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
  std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
  std::free(memory);
}
void operator delete(void* memory, std::align_val_t) noexcept {
  std::free(memory);
}
void operator delete[](void* memory, std::align_val_t) noexcept {
  std::free(memory);
}
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept {
  std::free(memory);
}
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept {
  std::free(memory);
}

namespace {

using pexo::url::Url;
using pexo::urlpattern::UrlPattern;

// The page address for the floor and the matching benchmarks. Its path, query and fragment must
// pass the production pattern's "*" components.
constexpr std::string_view kPage = "https://app.pexo-ravude.com/dashboard?doc=42#top";

// Exits after printing the parse error, so no benchmark runs without its pattern.
UrlPattern pattern_or_exit(std::string_view text) {
  std::expected<UrlPattern, pexo::urlpattern::Error> pattern = UrlPattern::parse(text);
  if (!pattern) {
    std::fprintf(stderr, "pattern %.*s: %s\n", static_cast<int>(text.size()), text.data(),
                 pattern.error().message.c_str());
    std::exit(1);
  }
  return *pattern;
}

Url url_or_exit(std::string_view text) {
  std::expected<Url, pexo::url::ParseError> url = Url::parse(text);
  // Exits without a message when a fixed address fails to parse.
  if (!url) std::exit(1);
  return *url;
}

// The production origin as the grant table compiles it; the constructor
// string leaves the missing path, query and fragment as "*".
const UrlPattern& production() {
  // Compiled once, on the first call. The check exits if any of the three components is not "*",
  // because the benchmark would then time a different pattern.
  static const UrlPattern pattern = [] {
    UrlPattern compiled = pattern_or_exit("https://app.pexo-ravude.com");
    if (compiled.pathname() != "*" || compiled.search() != "*" || compiled.hash() != "*") {
      std::exit(1);
    }
    return compiled;
  }();
  return pattern;
}

bool hand_written_check(const Url& url) {
  // kPage writes no port, so the check passes for it with an empty port().
  return url.scheme() == "https" && url.hostname() == "app.pexo-ravude.com" && url.port().empty();
}

double g_floor_ns = 0;  // the hand-written check, fastest of several runs

void measure_floor() {
  const Url url = url_or_exit(kPage);
  // Nine rounds of two million calls. The best round divided by the call count gives ns per call;
  // for example, 3,000,000 ns gives 1.5 ns.
  constexpr int kCalls = 2'000'000;
  double best = 1e9;
  for (int round = 0; round < 9; ++round) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kCalls; ++i) {
      const Url* page = &url;
      // Hiding the pointer from the optimizer keeps the check from being hoisted out of the loop
      // as a constant.
      benchmark::DoNotOptimize(page);
      benchmark::DoNotOptimize(hand_written_check(*page));
    }
    const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count() / kCalls);
  }
  g_floor_ns = best;
}

// Runs `call` in the benchmark loop and reports the three figures.
template <typename Call>
void timed(benchmark::State& state, Call&& call) {
  // Read before the clock starts. The difference after the loop covers allocations made inside the
  // loop only.
  const std::size_t allocations_before = g_allocations.load();
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) benchmark::DoNotOptimize(call());
  const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
  const std::size_t allocations = g_allocations.load() - allocations_before;
  const auto calls = static_cast<double>(state.iterations());
  state.counters["ns_per_call"] = took.count() / calls;
  // Time per call over the floor. For example, 6 ns against a 1.5 ns floor gives 4.
  state.counters["ratio_to_floor"] = took.count() / calls / g_floor_ns;
  state.counters["allocs_per_call"] = static_cast<double>(allocations) / calls;
}

void BM_hand_written_origin_check(benchmark::State& state) {
  const Url url = url_or_exit(kPage);
  timed(state, [&url] {
    const Url* page = &url;
    benchmark::DoNotOptimize(page);
    return hand_written_check(*page);
  });
}

void BM_production_origin_test(benchmark::State& state) {
  const Url url = url_or_exit(kPage);
  const UrlPattern& pattern = production();
  // Marks the run as failed rather than timing a pattern that misses.
  if (!pattern.test(url)) state.SkipWithError("the production pattern must match the page");
  timed(state, [&url, &pattern] {
    const Url* page = &url;
    benchmark::DoNotOptimize(page);
    return pattern.test(*page);
  });
}

void BM_production_origin_test_other_origin(benchmark::State& state) {
  // The host begins with the production host but is longer, so this times the pattern's path for a
  // refused page.
  const Url url = url_or_exit("https://app.pexo-ravude.com.evil.example/dashboard?doc=42#top");
  const UrlPattern& pattern = production();
  timed(state, [&url, &pattern] {
    const Url* page = &url;
    benchmark::DoNotOptimize(page);
    return pattern.test(*page);
  });
}

void BM_development_origin_test(benchmark::State& state) {
  const Url url = url_or_exit("http://127.0.0.1:3000/dashboard");
  // Compiled once for every run of this benchmark.
  static const UrlPattern pattern = pattern_or_exit("http://127.0.0.1:3000");
  timed(state, [&url] {
    const Url* page = &url;
    benchmark::DoNotOptimize(page);
    return pattern.test(*page);
  });
}

// A component the engine matches, for comparison: match data is reused.
void BM_regexp_component_test(benchmark::State& state) {
  const Url url = url_or_exit("https://app.pexo-ravude.com/docs/42");
  // The "\d+" group on :id is a component the engine has to match, unlike the plain literals
  // above.
  static const UrlPattern pattern = pattern_or_exit("https://app.pexo-ravude.com/docs/:id(\\d+)");
  if (!pattern.test(url)) state.SkipWithError("the pattern must match the page");
  timed(state, [&url] {
    const Url* page = &url;
    benchmark::DoNotOptimize(page);
    return pattern.test(*page);
  });
}

// The text form parses the address first, which allocates.
void BM_production_origin_test_of_text(benchmark::State& state) {
  // Holds the address as text, so each test parses it again.
  const pexo::urlpattern::Input input{std::string(kPage)};
  const UrlPattern& pattern = production();
  // A result that holds no value is counted as a miss.
  timed(state, [&input, &pattern] { return pattern.test(input).value_or(false); });
}

}  // namespace

// Registration order is the order in which the runs are reported.
BENCHMARK(BM_hand_written_origin_check);
BENCHMARK(BM_production_origin_test);
BENCHMARK(BM_production_origin_test_other_origin);
BENCHMARK(BM_development_origin_test);
BENCHMARK(BM_regexp_component_test);
BENCHMARK(BM_production_origin_test_of_text);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // The floor is measured before any benchmark runs, because timed divides by g_floor_ns.
  measure_floor();
  std::printf("floor (hand-written origin check): %.2f ns per call\n", g_floor_ns);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
