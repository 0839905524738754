// Time of build_manifest and of the start page's get.
//
// build_manifest is reported in microseconds with "tables_share", the ratio of
// filling the permission authority alone (compiling every grant's patterns,
// the bulk of its run-time work) to the whole build. Both time the building
// only: the record is destroyed outside the timed part, as the program keeps
// it to its end (BM_build_and_drop_manifest shows the two together). The
// asset table's get is reported with
// "decompress_share", the ratio of Brotli-decompressing the stored stream
// directly to the get: what is left to 1 is the lookup's cost. Both floors are
// the fastest of many runs, measured before the benchmarks in the same process.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "brotli/brotli.hpp"
#include "manifest/build_manifest.hpp"
#include "manifest/bundled_assets.hpp"
#include "manifest/permissions/permission_tables.hpp"
#include "manifest/window_icon.hpp"

namespace {

using pexo::manifest::bundled_assets;

// The fastest of `runs` runs of `work`; what it returns is destroyed after
// the clock has stopped.
template <typename F>
double fastest_seconds(F&& work, int runs) {
  double best = 1e9;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    auto made = work();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    benchmark::DoNotOptimize(made);
    best = std::min(best, took.count());
  }
  return best;
}

double g_tables_seconds = 0;
double g_decompress_seconds = 0;

void measure_floors() {
  g_tables_seconds = fastest_seconds(
      [] {
        pexo::fw::acl::PermissionAuthority authority;
        pexo::manifest::fill_permission_authority(authority);
        return authority;
      },
      200);
  const auto stored = bundled_assets().iterate().at(0).second;
  g_decompress_seconds =
      fastest_seconds([stored] { return pexo::brotli::decompress(stored, stored.size()); }, 20000);
}

// The floor's time over the measured loop's time per iteration.
void set_share(benchmark::State& state, const char* name, double floor_seconds,
               std::chrono::steady_clock::time_point start) {
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  const double per_iteration = took.count() / static_cast<double>(state.iterations());
  state.counters[name] = floor_seconds / per_iteration;
}

// Manual time: each iteration's clock stops before its record is destroyed.
void BM_build_manifest(benchmark::State& state) {
  double built_seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    auto manifest = pexo::manifest::build_manifest(bundled_assets());
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    benchmark::DoNotOptimize(manifest);
    state.SetIterationTime(took.count());
    built_seconds += took.count();
  }
  state.counters["tables_share"] =
      g_tables_seconds * static_cast<double>(state.iterations()) / built_seconds;
}

void BM_build_and_drop_manifest(benchmark::State& state) {
  for (auto _ : state) {
    auto manifest = pexo::manifest::build_manifest(bundled_assets());
    benchmark::DoNotOptimize(manifest);
  }
}

void BM_permission_tables(benchmark::State& state) {
  for (auto _ : state) {
    pexo::fw::acl::PermissionAuthority authority;
    pexo::manifest::fill_permission_authority(authority);
    benchmark::DoNotOptimize(authority);
  }
}

void BM_default_window_icon(benchmark::State& state) {
  for (auto _ : state) {
    auto icon = pexo::manifest::default_window_icon();
    benchmark::DoNotOptimize(icon);
  }
}

void BM_asset_get(benchmark::State& state) {
  const auto table = bundled_assets();
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    auto page = table.get("/index.html");
    if (!page) state.SkipWithError("the start page is missing");
    benchmark::DoNotOptimize(page);
  }
  set_share(state, "decompress_share", g_decompress_seconds, start);
}

void BM_asset_miss(benchmark::State& state) {
  const auto table = bundled_assets();
  for (auto _ : state) {
    auto page = table.get("/missing.html");
    benchmark::DoNotOptimize(page);
  }
}

BENCHMARK(BM_build_manifest)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_build_and_drop_manifest)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_permission_tables)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_default_window_icon)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_asset_get)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_asset_miss)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  measure_floors();
  std::printf("floors: permission tables %.2f us, start page decompress %.2f us\n",
              g_tables_seconds * 1e6, g_decompress_seconds * 1e6);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
