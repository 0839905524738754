// Call resolution against the program's permission tables, and building them.
//
// Each benchmark prints "ns_per_call" (wall clock over its loop), "ratio_to_floor"
// against a floor measured before the benchmarks in the same run, and
// "allocs_per_call" from the counting operator new of allocation_counter.cpp.
//   - resolution floor: taking the authority's mutex and finding the command's
//     key in the allowed table, the part no resolution can skip;
//   - building floor: copying the finished authority, which allocates what
//     building it must allocate but compiles and parses nothing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "allocation_counter.hpp"
#include "framework/acl/call_resolver.hpp"
#include "manifest/permissions/permission_tables.hpp"

namespace {

using pexo::fw::acl::CallSite;
using pexo::fw::acl::PageOrigin;
using Clock = std::chrono::steady_clock;

const pexo::fw::acl::PermissionAuthority& authority() {
  static const pexo::fw::acl::PermissionAuthority built = [] {
    pexo::fw::acl::PermissionAuthority filled;
    pexo::manifest::fill_permission_authority(filled);
    return filled;
  }();
  return built;
}

std::mutex g_lock;

const pexo::url::Url& page(std::string_view text) {
  static std::vector<std::unique_ptr<pexo::url::Url>> pages;
  auto parsed = pexo::url::Url::parse(text);
  if (!parsed) std::abort();
  pages.push_back(std::make_unique<pexo::url::Url>(*parsed));
  return *pages.back();
}

double g_resolution_floor_ns = 0;
double g_building_floor_ns = 0;

// The best of several timed runs of `body` repeated `count` times, in ns per call.
template <typename Body>
double best_ns(std::size_t count, Body&& body) {
  double best = 1e300;
  for (int run = 0; run < 9; ++run) {
    const auto start = Clock::now();
    for (std::size_t i = 0; i < count; ++i) body();
    const std::chrono::duration<double, std::nano> took = Clock::now() - start;
    best = std::min(best, took.count() / static_cast<double>(count));
  }
  return best;
}

void measure_floors() {
  const std::string_view command = "plugin:window|title";
  g_resolution_floor_ns = best_ns(200'000, [&] {
    const std::lock_guard<std::mutex> held(g_lock);
    benchmark::DoNotOptimize(authority().allowed.find(command));
  });
  g_building_floor_ns = best_ns(200, [] {
    pexo::fw::acl::PermissionAuthority copy = authority();
    benchmark::DoNotOptimize(copy.allowed.size());
  });
}

// Allocations per call of `body`, counted over a fixed run outside the timed
// loop, so that the benchmark library's own allocations do not count.
template <typename Body>
double allocations_per_call(std::size_t count, Body&& body) {
  const std::size_t before = pexo::bench::allocation_count();
  for (std::size_t i = 0; i < count; ++i) body();
  return static_cast<double>(pexo::bench::allocation_count() - before) / static_cast<double>(count);
}

template <typename Body>
void timed_loop(benchmark::State& state, double floor_ns, std::size_t counted_calls, Body&& body) {
  const double allocations = allocations_per_call(counted_calls, body);
  std::size_t calls = 0;
  const auto start = Clock::now();
  for (auto _ : state) {
    body();
    ++calls;
  }
  const std::chrono::duration<double, std::nano> took = Clock::now() - start;
  const double ns = took.count() / static_cast<double>(std::max<std::size_t>(calls, 1));
  state.counters["ns_per_call"] = ns;
  state.counters["ratio_to_floor"] = ns / floor_ns;
  state.counters["allocs_per_call"] = allocations;
}

void resolve_benchmark(benchmark::State& state, std::string_view command, std::string_view window,
                       PageOrigin origin, bool expect_granted) {
  const CallSite call{command, window, window, origin};
  {
    const auto route = pexo::fw::acl::resolve_call(authority(), g_lock, call);
    if (route.has_value() != expect_granted) {
      state.SkipWithError("the call did not resolve as expected");
      return;
    }
  }
  timed_loop(state, g_resolution_floor_ns, 100'000, [&] {
    auto route = pexo::fw::acl::resolve_call(authority(), g_lock, call);
    benchmark::DoNotOptimize(route);
  });
}

void BM_GrantedProductionPage(benchmark::State& state) {
  static const auto& address = page("https://app.pexo-ravude.com/dashboard?doc=42#top");
  resolve_benchmark(state, "plugin:window|title", "main", PageOrigin::remote(address), true);
}

void BM_GrantedOwnCommandProductionPage(benchmark::State& state) {
  static const auto& address = page("https://app.pexo-ravude.com/documents/7/edit?view=1#p3");
  resolve_benchmark(state, "save_local_file", "main", PageOrigin::remote(address), true);
}

void BM_RefusedOtherOrigin(benchmark::State& state) {
  static const auto& address = page("https://example.com/dashboard?doc=42#top");
  resolve_benchmark(state, "plugin:window|title", "main", PageOrigin::remote(address), false);
}

void BM_LocalPage(benchmark::State& state) {
  resolve_benchmark(state, "plugin:opener|open_url", "main", PageOrigin::local(), true);
}

void BM_FillPermissionAuthority(benchmark::State& state) {
  timed_loop(state, g_building_floor_ns, 10, [] {
    pexo::fw::acl::PermissionAuthority filled;
    pexo::manifest::fill_permission_authority(filled);
    benchmark::DoNotOptimize(filled.allowed.size());
  });
}

BENCHMARK(BM_GrantedProductionPage);
BENCHMARK(BM_GrantedOwnCommandProductionPage);
BENCHMARK(BM_RefusedOtherOrigin);
BENCHMARK(BM_LocalPage);
BENCHMARK(BM_FillPermissionAuthority)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  measure_floors();
  std::printf("floors: mutex + key lookup %.1f ns; copying the authority %.1f us\n",
              g_resolution_floor_ns, g_building_floor_ns / 1000.0);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
