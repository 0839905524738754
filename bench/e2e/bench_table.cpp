// The one table of a benchmark run: every figure of ours beside its floor
// from the same run, the ratio, the target and whether it is met.
//
// Reads the end-to-end figures (bench_e2e's JSON) and the Google Benchmark
// JSON of the call resolver (bench_acl), the manifest (bench_manifest) and
// Base64 (bench_base64); prints the table and writes it as JSON.
//
// Usage: bench_table --e2e FILE --acl FILE --manifest FILE --base64 FILE --out FILE
//                    [--webkit VERSION] [--load-before LOAD]
// The last two only label the run: the WebKitGTK it ran on and the machine's
// load average when it began (bench_e2e notes the load at its end).
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using nlohmann::json;

// Reads the whole file as text and parses it; gives none when the file cannot be opened or the
// text, after the rewrite below, is still not JSON (parsing with exceptions off yields a discarded
// value instead of throwing).
std::optional<json> load(const std::string& path) {
  std::ifstream file(path);
  if (!file) return std::nullopt;
  std::stringstream read;
  read << file.rdbuf();
  std::string text = read.str();
  // Google Benchmark writes the aggregates of an all-zero counter as NaN,
  // which JSON has no word for.
  for (const std::string word : {"-NaN", "NaN", "-Infinity", "Infinity"}) {
    // Each ": NaN"-style value becomes ": null" and keeps its ": ". The signed words come first so
    // that "-NaN" is not left as "-null". The search resumes at the replaced spot, which now reads
    // ": null" and cannot match again.
    for (std::size_t at = text.find(": " + word); at != std::string::npos;
         at = text.find(": " + word, at)) {
      text.replace(at + 2, word.size(), "null");
    }
  }
  // With exceptions off, malformed text comes back as a discarded value rather than a throw.
  json value = json::parse(text, nullptr, false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

// One Google Benchmark entry by name: the median of its repetitions when it
// was repeated, else its one run.
const json* benchmark_entry(const json& report, const std::string& name) {
  // A report without "benchmarks", or with no entry of that name, gives nullptr. Names are matched
  // on "run_name", falling back to "name", so a repetition and its aggregates all match. The
  // median aggregate is returned at once. Otherwise the first iteration entry is kept. An entry
  // without "run_type" counts as an iteration.
  if (!report.contains("benchmarks")) return nullptr;
  const json* single = nullptr;
  for (const json& entry : report.at("benchmarks")) {
    if (entry.value("run_name", entry.value("name", "")) != name) continue;
    if (entry.value("run_type", "") == "aggregate" &&
        entry.value("aggregate_name", "") == "median") {
      return &entry;
    }
    if (entry.value("run_type", "iteration") == "iteration" && single == nullptr) single = &entry;
  }
  return single;
}

double number(const json* entry, const std::string& field) {
  // Gives NaN for a null entry, a missing field or a non-number. That includes the nulls that load
  // writes for NaN, so every missing figure reaches the table as NaN.
  if (entry == nullptr || !entry->contains(field) || !entry->at(field).is_number()) return NAN;
  return entry->at(field).get<double>();
}

double number(const json& object, const std::string& field) {
  return number(&object, field);
}

// Google Benchmark's real time of an entry, in microseconds.
double real_time_us(const json* entry) {
  const double time = number(entry, "real_time");
  // The null check comes after number(), which already gave NaN, but before value(), which needs a
  // real entry.
  if (entry == nullptr) return NAN;
  const std::string unit = entry->value("time_unit", "ns");
  // Converts the reported unit to microseconds. For example, a real_time of 150000 with time_unit
  // "ns" gives 150000 × 1e-3 = 150 us. An unknown unit gives NaN.
  const std::map<std::string, double> per_us = {{"ns", 1e-3}, {"us", 1}, {"ms", 1e3}, {"s", 1e6}};
  const auto found = per_us.find(unit);
  return found == per_us.end() ? NAN : time * found->second;
}

enum class Rule {
  ratio_at_most,   // ours / floor <= limit
  ratio_at_least,  // ours / floor >= limit
  plus_at_most,    // ours - floor <= limit
  at_most,         // ours <= limit
  at_least,        // ours >= limit
  info,            // shown for the picture, no target
};

// One line of the table: ours and floor go through the rule and limit to a pass or miss, and
// target is only the text shown for it.
struct Row {
  std::string metric;
  double ours = NAN;
  double floor = NAN;
  Rule rule = Rule::info;
  double limit = 0;
  std::string target;
  // Set only where the report gives its own ratio (the Base64 rows take ratio_to_memcpy); main
  // divides ours by floor when it is NaN.
  double ratio = NAN;  // NAN: ours / floor
};

// Gives false when ours is missing, whatever the rule, and when floor is missing for a rule that
// uses it. Gives none only for an info row. A NaN ratio, for example from a zero floor divided
// into zero, fails both ratio comparisons.
std::optional<bool> passes(const Row& row, double ratio) {
  if (std::isnan(row.ours) || (std::isnan(row.floor) && row.rule != Rule::at_most &&
                               row.rule != Rule::at_least && row.rule != Rule::info)) {
    return false;
  }
  switch (row.rule) {
    case Rule::ratio_at_most:
      return ratio <= row.limit;
    case Rule::ratio_at_least:
      return ratio >= row.limit;
    case Rule::plus_at_most:
      return row.ours - row.floor <= row.limit;
    case Rule::at_most:
      return row.ours <= row.limit;
    case Rule::at_least:
      return row.ours >= row.limit;
    case Rule::info:
      break;
  }
  return std::nullopt;
}

// Precision falls with magnitude: 1234.6 prints "1235", 12.34 prints "12.3", and 0.012345 prints
// "0.0123" (three significant digits). NaN prints "n/a".
std::string format_value(double value) {
  if (std::isnan(value)) return "n/a";
  char text[32];
  const double magnitude = std::fabs(value);
  std::snprintf(text, sizeof text,
                magnitude >= 100  ? "%.0f"
                : magnitude >= 10 ? "%.1f"
                                  : "%.3g",
                value);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  std::map<std::string, std::string> paths;
  // Arguments are read as flag/value pairs. A trailing flag without a value is dropped, and a
  // repeated flag keeps its last value. Any flag is accepted here; only the ones looked up below
  // are used.
  for (int i = 1; i + 1 < argc; i += 2) paths[argv[i]] = argv[i + 1];
  for (const char* needed : {"--e2e", "--acl", "--manifest", "--base64", "--out"}) {
    // Exit status 2 when any of the five required flags is absent; --webkit and --load-before are
    // optional.
    if (!paths.contains(needed)) {
      std::fprintf(stderr,
                   "usage: %s --e2e FILE --acl FILE --manifest FILE --base64 FILE --out FILE\n",
                   argv[0]);
      return 2;
    }
  }
  std::map<std::string, json> inputs;
  for (const char* name : {"--e2e", "--acl", "--manifest", "--base64"}) {
    auto loaded = load(paths[name]);
    // An unreadable input does not stop the run. It becomes an empty object, so its rows show n/a
    // and, where they have a target, count as missed.
    if (!loaded) {
      std::fprintf(stderr, "bench_table: cannot read %s\n", paths[name].c_str());
      inputs[name] = json::object();
    } else {
      inputs[name] = std::move(*loaded);
    }
  }
  const json& e2e = inputs["--e2e"];
  // Both default to an empty object, so a report without them gives NaN figures rather than
  // failing.
  const json ours = e2e.value("ours", json::object());
  const json floor = e2e.value("floor", json::object());
  const json& acl = inputs["--acl"];
  const json& base64 = inputs["--base64"];

  auto e2e_row = [&](std::string metric, const std::string& field, Rule rule, double limit,
                     std::string target) {
    return Row{std::move(metric), number(ours, field), number(floor, field), rule, limit,
               std::move(target)};
  };
  // A resolver benchmark: its figure and the floor it printed its ratio against.
  auto resolver = [&](const std::string& name) {
    const json* entry = benchmark_entry(acl, name);
    const double ns = number(entry, "ns_per_call");
    return std::pair(ns, ns / number(entry, "ratio_to_floor"));
  };
  const auto [granted_ns, granted_floor] = resolver("BM_GrantedProductionPage");
  const auto [refused_ns, refused_floor] = resolver("BM_RefusedOtherOrigin");
  const auto [local_ns, local_floor] = resolver("BM_LocalPage");
  // build_manifest's floor: copying the finished permission tables.
  const double fill_floor_ns = resolver("BM_FillPermissionAuthority").second;
  const json* encode = benchmark_entry(base64, "BM_encode_into");
  const json* decode = benchmark_entry(base64, "BM_decode_into");
  // memcpy's throughput is the one floor shared by both Base64 rows.
  const double memcpy_gbs = number(benchmark_entry(base64, "BM_memcpy"), "GB/s");

  // The rows print in this order. The "answered once" row turns booleans into 1 or 0 against
  // at_least 1. The allocation row's floor is a literal 0.
  std::vector<Row> rows = {
      e2e_row("small call round trip, median (us)", "call_median_us", Rule::ratio_at_most, 1.25,
              "<= 1.25x floor"),
      e2e_row("small call round trip, p99 (us)", "call_p99_us", Rule::ratio_at_most, 2,
              "<= 2x floor"),
      e2e_row("1,000 calls in flight (calls/s)", "inflight_calls_per_s", Rule::ratio_at_least, 0.8,
              ">= 0.8x floor"),
      Row{"1,000 in flight: every call answered once",
          ours.value("inflight_answered_once", false) ? 1.0 : 0.0,
          floor.value("inflight_answered_once", false) ? 1.0 : 0.0, Rule::at_least, 1, "= 1 (yes)"},
      e2e_row("read_local_file 50 MB, page to page (ms)", "read_ms", Rule::ratio_at_most, 1.3,
              "<= 1.3x floor"),
      e2e_row("save_local_file 50 MB, dialog's answer to Promise (ms)", "save_ms",
              Rule::ratio_at_most, 1.3, "<= 1.3x floor"),
      Row{"save_local_file 50 MB, call to dialog shown (ms)",
          number(ours, "save_call_to_dialog_ms"), number(floor, "save_ms"), Rule::info, 0,
          "info (floor: its whole save)"},
      Row{"call resolution, granted, production page (ns)", granted_ns, granted_floor,
          Rule::at_most, 300, "<= 300 ns"},
      Row{"call resolution, granted: heap allocations per call",
          number(benchmark_entry(acl, "BM_GrantedProductionPage"), "allocs_per_call"), 0,
          Rule::at_most, 0, "= 0"},
      Row{"call resolution, refused, other origin (ns)", refused_ns, refused_floor, Rule::at_most,
          300, "<= 300 ns"},
      Row{"call resolution, local page (ns)", local_ns, local_floor, Rule::at_most, 300,
          "<= 300 ns"},
      e2e_row("start-up to the page's first script (ms)", "startup_ms", Rule::plus_at_most, 30,
              "<= floor + 30 ms"),
      Row{"build_manifest (us)",
          real_time_us(benchmark_entry(inputs["--manifest"], "BM_build_manifest/manual_time")),
          fill_floor_ns / 1000, Rule::at_most, 200, "<= 200 us"},
      e2e_row("idle peak RSS, own process (MB)", "idle_peak_own_mb", Rule::plus_at_most, 10,
              "<= floor + 10 MB"),
      e2e_row("idle peak RSS, web process (MB)", "idle_peak_web_mb", Rule::info, 0, "info"),
      e2e_row("peak RSS over idle, one 50 MB read, own (MB)", "read_over_idle_own_mb",
              Rule::ratio_at_most, 1.15, "<= 1.15x floor"),
      e2e_row("peak RSS over idle, one 50 MB read, web (MB)", "read_over_idle_web_mb",
              Rule::ratio_at_most, 1.15, "<= 1.15x floor"),
      e2e_row("20 reads: RSS after 20th / after 2nd, own", "reads_rss_growth_own", Rule::at_most,
              1.10, "<= 1.10"),
      e2e_row("20 reads: RSS after 20th / after 2nd, web", "reads_rss_growth_web", Rule::at_most,
              1.10, "<= 1.10"),
      Row{"Base64 encode 50 MB (GB/s; floor: memcpy)", number(encode, "GB/s"), memcpy_gbs,
          Rule::at_least, 2, ">= 2 GB/s", number(encode, "ratio_to_memcpy")},
      Row{"Base64 strict decode 50 MB (GB/s; floor: memcpy)", number(decode, "GB/s"), memcpy_gbs,
          Rule::at_least, 2, ">= 2 GB/s", number(decode, "ratio_to_memcpy")},
  };

  json table = json::array();
  int missed = 0;
  std::printf("%-56s %10s %10s %7s  %-18s %s\n", "metric", "ours", "floor", "ratio", "target",
              "result");
  for (const Row& row : rows) {
    // For example, a median call of 30 us against a floor of 25 us gives 1.2, which passes "<=
    // 1.25x floor".
    const double ratio = std::isnan(row.ratio) ? row.ours / row.floor : row.ratio;
    const std::optional<bool> pass = passes(row, ratio);
    // "-" for an info row, otherwise "pass" or "MISS".
    const char* result = !pass ? "-" : *pass ? "pass" : "MISS";
    // Only a definite miss is counted; info rows never add to it.
    if (pass && !*pass) ++missed;
    // A zero floor gives an infinite ratio, shown as n/a, like NaN.
    std::printf("%-56s %10s %10s %7s  %-18s %s\n", row.metric.c_str(),
                format_value(row.ours).c_str(), format_value(row.floor).c_str(),
                std::isfinite(ratio) ? format_value(ratio).c_str() : "n/a", row.target.c_str(),
                result);
    // Non-finite figures are stored as JSON null, matching the n/a of the printed table.
    auto value_or_null = [](double value) { return std::isfinite(value) ? json(value) : json(); };
    table.push_back({{"metric", row.metric},
                     {"ours", value_or_null(row.ours)},
                     {"floor", value_or_null(row.floor)},
                     {"ratio", value_or_null(ratio)},
                     {"target", row.target},
                     {"result", result}});
  }
  // "?" stands for a label that was not given on the command line.
  const std::string webkit = paths.contains("--webkit") ? paths["--webkit"] : "?";
  const std::string load_before = paths.contains("--load-before") ? paths["--load-before"] : "?";
  // The core count is printed as its JSON text, whatever type bench_e2e wrote.
  std::printf(
      "%d of the targets missed; WebKitGTK %s, %s cores, load average %s before, %s after\n",
      missed, webkit.c_str(), e2e.contains("cores") ? e2e.at("cores").dump().c_str() : "?",
      load_before.c_str(), e2e.value("loadavg", std::string("?")).c_str());
  // The end-to-end figures go along whole, every round's samples with them.
  const json out = {{"cores", e2e.value("cores", json())},
                    {"webkitgtk", webkit},
                    {"loadavg_before", load_before},
                    {"loadavg", e2e.value("loadavg", json())},
                    {"settings", e2e.value("settings", json())},
                    {"rows", table},
                    {"missed", missed},
                    {"e2e", e2e}};
  // The exit status is 0 however many targets were missed; the count is only printed and written.
  std::ofstream(paths["--out"]) << out.dump(2) << "\n";
  return 0;
}
