// The shell page to page against the floor program, in one run: start-up,
// small calls one after another and 1,000 in flight, 50 MB reads and saves,
// and the resident memory of both processes (the program's own and its web
// process) when idle, during one read and across 20 reads.
//
// Both programs load the same page from the same loopback server on the
// development origin, each instance fresh (its own folders, a private session
// bus shared by all). The floor and ours take turns, so that drifting load on
// the machine touches both alike. Prints one line per figure and writes them
// all as JSON (see bench_table for the targets).
//
// Usage: bench_e2e --ours PROGRAM --floor PROGRAM --out FILE.json
//                  [--starts N] [--rounds N] [--calls N] [--inflight N]
//                  [--inflight-rounds N] [--reads N] [--saves N]
//                  [--profile reads|calls|inflight|saves [--profile-dir DIR]]
//                  [--network host] [--floor-sandbox on] [--smaps DIR]
// The run has a network namespace of its own where the system allows it
// (see use_private_network); --network host keeps the machine's.
// --floor-sandbox on runs the floor's web process in WebKit's sandbox as the
// shell's is: no longer the floor, but it shows what the sandbox costs.
// --profile records that step of every instance with perf (perf record -g),
// one file per instance, to see where its time goes.
// --smaps copies both processes' /proc/PID/smaps into DIR when idle and after
// the last step, to see which mappings the resident memory is in.
#include <net/if.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base64/base64.hpp"
#include "bench_server.hpp"
#include "child_process.hpp"
#include "dialog_answerer.hpp"
#include "process_memory.hpp"
#include "statistics.hpp"

namespace {

using nlohmann::json;
using namespace std::chrono_literals;
using pexo::bench::BenchServer;
using pexo::bench::ChildProcess;

constexpr std::uint16_t kPort = 3000;          // the development origin
constexpr std::size_t kFileSize = 52'428'800;  // the largest file the shell reads
constexpr auto kStartTimeout = 60s;
constexpr auto kIdleWait = 2s;

struct Config {
  std::string ours;
  std::string floor;
  std::string out;
  int starts = 9;
  int rounds = 3;  // alternating floor-first and ours-first, so drifting load touches both
  int calls = 5000;
  int inflight = 1000;
  int inflight_rounds = 5;
  int reads = 20;
  int saves = 3;
  bool private_network = true;
  bool floor_sandbox = false;  // the floor's web process in WebKit's sandbox too
  std::string profile;         // a step to record with perf: reads, calls, inflight or saves
  std::string profile_dir;     // where the recordings go
  std::string smaps_dir;       // where the idle memory maps go, if anywhere
};

std::optional<Config> parse_config(int argc, char** argv) {
  Config config;
  const std::map<std::string, int*> counts = {{"--starts", &config.starts},
                                              {"--rounds", &config.rounds},
                                              {"--calls", &config.calls},
                                              {"--inflight", &config.inflight},
                                              {"--inflight-rounds", &config.inflight_rounds},
                                              {"--reads", &config.reads},
                                              {"--saves", &config.saves}};
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    const std::string value = argv[i + 1];
    if (name == "--floor-sandbox") {
      config.floor_sandbox = value == "on";
    } else if (name == "--network") {
      config.private_network = value != "host";
    } else if (name == "--ours") {
      config.ours = value;
    } else if (name == "--floor") {
      config.floor = value;
    } else if (name == "--out") {
      config.out = value;
    } else if (name == "--profile") {
      config.profile = value;
    } else if (name == "--profile-dir") {
      config.profile_dir = value;
    } else if (name == "--smaps") {
      config.smaps_dir = value;
    } else if (const auto count = counts.find(name); count != counts.end()) {
      *count->second = std::max(1, std::atoi(value.c_str()));
    } else {
      return std::nullopt;
    }
  }
  if (config.ours.empty() || config.floor.empty() || config.out.empty()) return std::nullopt;
  // The programs start in folders of their own.
  config.ours = std::filesystem::absolute(config.ours).string();
  config.floor = std::filesystem::absolute(config.floor).string();
  config.reads = std::max(config.reads, 2);
  return config;
}

std::string read_text(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The run's folder: the 50 MB file, its Base64 text, and a folder per instance.
class Workspace {
 public:
  Workspace() {
    char pattern[] = "/tmp/pexo-perf-e2e-XXXXXX";
    if (::mkdtemp(pattern) != nullptr) root_ = pattern;
    std::vector<std::uint8_t> bytes(kFileSize);
    std::mt19937_64 random(2024);
    for (std::size_t i = 0; i + 8 <= bytes.size(); i += 8) {
      const std::uint64_t word = random();
      std::memcpy(bytes.data() + i, &word, sizeof word);
    }
    std::ofstream(file(), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    base64_ = pexo::base64::encode(bytes);
  }
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;
  ~Workspace() {
    std::error_code ignored;
    if (!root_.empty()) std::filesystem::remove_all(root_, ignored);
  }

  [[nodiscard]] bool ready() const {
    return !root_.empty() && std::filesystem::file_size(file()) == kFileSize;
  }
  [[nodiscard]] std::filesystem::path root() const { return root_; }
  [[nodiscard]] std::filesystem::path file() const { return root_ / "document-50mb.bin"; }
  [[nodiscard]] const std::string& base64() const { return base64_; }
  // A fresh folder for one instance, with the XDG folders inside.
  [[nodiscard]] std::filesystem::path instance_folder(const std::string& name) const {
    const std::filesystem::path folder = root_ / name;
    for (const char* sub : {"home", "config", "data", "cache", "runtime", "work"}) {
      std::filesystem::create_directories(folder / sub);
    }
    std::filesystem::permissions(folder / "runtime", std::filesystem::perms::owner_all);
    return folder;
  }

 private:
  std::filesystem::path root_;
  std::string base64_;
};

// A private D-Bus session bus for every instance of the run, so that the
// toolkit starts none of its own that would outlive an instance.
class SessionBus {
 public:
  explicit SessionBus(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    const std::string log = (folder / "dbus.log").string();
    std::map<std::string, std::string> env = {{"HOME", folder.string()},
                                              {"XDG_RUNTIME_DIR", folder.string()}};
    if (const char* path = std::getenv("PATH")) env["PATH"] = path;
    daemon_ = std::make_unique<ChildProcess>(
        "/usr/bin/dbus-daemon",
        std::vector<std::string>{"--session", "--nofork", "--nopidfile", "--print-address=1"}, env,
        folder.string(), log);
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (address_.empty() && std::chrono::steady_clock::now() < deadline) {
      const std::string text = read_text(log);
      const std::size_t start = text.find("unix:");
      const std::size_t end = text.find('\n', start);
      if (start != std::string::npos && end != std::string::npos) {
        address_ = text.substr(start, end - start);
      }
      std::this_thread::sleep_for(10ms);
    }
  }
  [[nodiscard]] const std::string& address() const { return address_; }

 private:
  std::unique_ptr<ChildProcess> daemon_;
  std::string address_;
};

// Where an instance's page lives: on the development origin, under a path of
// its own (see BenchServer::reset).
std::string base_url(const std::string& instance) {
  return "http://localhost:3000/i/" + instance;
}

enum class Program { floor, ours };
const char* name_of(Program program) {
  return program == Program::floor ? "floor" : "ours";
}

struct Memories {
  std::optional<pexo::bench::Memory> own;
  std::optional<pexo::bench::Memory> web;
};

json to_json(const std::optional<pexo::bench::Memory>& memory) {
  if (!memory) return nullptr;
  return json{{"rss_kib", memory->rss_kib}, {"peak_kib", memory->peak_kib}};
}

// One running instance of a program, started fresh.
class Instance {
 public:
  Instance(const Config& config, const Workspace& workspace, const std::string& bus,
           Program program, const std::string& name)
      : folder_(workspace.instance_folder(name)) {
    std::map<std::string, std::string> env = {
        {"HOME", (folder_ / "home").string()},
        {"XDG_CONFIG_HOME", (folder_ / "config").string()},
        {"XDG_DATA_HOME", (folder_ / "data").string()},
        {"XDG_CACHE_HOME", (folder_ / "cache").string()},
        {"XDG_RUNTIME_DIR", (folder_ / "runtime").string()},
        {"DBUS_SESSION_BUS_ADDRESS", bus},
        {"PEXO_APP_URL", base_url(name)},
    };
    for (const char* variable : {"DISPLAY", "XAUTHORITY", "PATH", "LANG"}) {
      if (const char* value = std::getenv(variable)) env[variable] = value;
    }
    std::vector<std::string> args;
    if (program == Program::floor) {
      args = {"--url",  base_url(name) + "/dashboard", "--read", workspace.file().string(),
              "--save", save_path().string()};
      if (config.floor_sandbox) args.push_back("--sandbox");
    }
    spawned_ms_ = pexo::bench::wall_clock_ms();
    process_ =
        std::make_unique<ChildProcess>(program == Program::floor ? config.floor : config.ours, args,
                                       env, work().string(), (folder_ / "output.log").string());
  }
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;
  ~Instance() {
    process_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  [[nodiscard]] double spawned_ms() const { return spawned_ms_; }
  [[nodiscard]] pid_t pid() const { return process_->pid(); }
  [[nodiscard]] std::filesystem::path work() const { return folder_ / "work"; }
  [[nodiscard]] std::filesystem::path save_path() const { return work() / "floor-save.bin"; }
  [[nodiscard]] std::string output() const { return read_text(folder_ / "output.log"); }

  [[nodiscard]] std::optional<pid_t> web_pid() {
    const std::lock_guard held(memories_mutex_);
    if (!web_) web_ = pexo::bench::web_process_of(pid());
    return web_;
  }

  // Called from the server's threads too.
  [[nodiscard]] Memories memories() {
    const std::lock_guard held(memories_mutex_);
    if (!web_) web_ = pexo::bench::web_process_of(pid());
    Memories found{pexo::bench::memory_of(pid()), std::nullopt};
    if (web_) found.web = pexo::bench::memory_of(*web_);
    return found;
  }

 private:
  std::filesystem::path folder_;
  double spawned_ms_ = 0;
  std::unique_ptr<ChildProcess> process_;
  std::mutex memories_mutex_;
  std::optional<pid_t> web_;
};

std::vector<double> numbers(const json& array) {
  std::vector<double> out;
  if (!array.is_array()) return out;
  for (const json& value : array) out.push_back(value.get<double>());
  return out;
}

// Records the program's and its web process's samples with perf while it
// lives (for finding where a step's time goes; not part of a normal run).
class Profiler {
 public:
  Profiler(const std::filesystem::path& file, pid_t own, std::optional<pid_t> web) {
    std::string pids = std::to_string(own);
    if (web) pids += "," + std::to_string(*web);
    std::map<std::string, std::string> env;
    if (const char* path = std::getenv("PATH")) env["PATH"] = path;
    // PEXO_BENCH_CALL_GRAPH=dwarf unwinds through code built without frame pointers.
    const char* call_graph = std::getenv("PEXO_BENCH_CALL_GRAPH");
    perf_ = std::make_unique<ChildProcess>(
        "/usr/bin/perf",
        std::vector<std::string>{"record", "-F", "999", "--call-graph",
                                 call_graph != nullptr ? call_graph : "fp", "-p", pids, "-o",
                                 file.string()},
        env, file.parent_path().string(), file.string() + ".log");
    std::this_thread::sleep_for(500ms);  // perf attaches before the step starts
  }
  Profiler(const Profiler&) = delete;
  Profiler& operator=(const Profiler&) = delete;
  ~Profiler() {
    // perf writes its file on SIGINT; give it the time that takes.
    ::killpg(perf_->pid(), SIGINT);
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!perf_->ended() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(50ms);
    }
  }

 private:
  std::unique_ptr<ChildProcess> perf_;
};

// Ends the run: thrown to main, so that every process and folder of the run
// goes with it.
struct RunFailed {};

// Fails the run with a message; the instance's output helps find why.
[[noreturn]] void fail(const std::string& message, const Instance* instance = nullptr) {
  std::fprintf(stderr, "bench_e2e: %s\n", message.c_str());
  if (instance != nullptr) {
    std::fprintf(stderr, "--- program output ---\n%s\n", instance->output().c_str());
    if (std::getenv("PEXO_BENCH_VERBOSE") != nullptr) {
      std::string tree;
      pexo::bench::run_to_end("/usr/bin/ps", {"-ef", "--forest"}, 5s, &tree);
      std::fprintf(stderr, "--- processes ---\n%s\n", tree.c_str());
    }
  }
  throw RunFailed{};
}

json checked(std::optional<json> result, const char* step, const Instance& instance) {
  if (!result) fail(std::string("no result for the ") + step + " step in time", &instance);
  if (result->contains("error")) {
    fail(std::string(step) + " step failed: " + result->at("error").get<std::string>(), &instance);
  }
  return *result;
}

bool same_bytes(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code error;
  if (std::filesystem::file_size(a, error) != std::filesystem::file_size(b, error) || error) {
    return false;
  }
  return read_text(a) == read_text(b);
}

class Run {
 public:
  Run(const Config& config, const Workspace& workspace, const std::string& bus, BenchServer& server)
      : config_(config), workspace_(workspace), bus_(bus), server_(server) {}

  // Start-up: process start to the page's first script, one fresh instance.
  double startup_ms(Program program, const std::string& name) {
    server_.reset(name, {});
    Instance instance(config_, workspace_, bus_, program, name);
    const auto hello = server_.wait_hello(kStartTimeout);
    if (!hello) fail(std::string("the ") + name_of(program) + " page did not start", &instance);
    server_.stop_page();
    // A figure the page could not take arrives as null (JSON has no Infinity).
    const auto number_in = [&](const char* field) -> std::optional<double> {
      const auto found = hello->find(field);
      if (found == hello->end() || !found->is_number()) return std::nullopt;
      return found->get<double>();
    };
    timer_step_ms_[program] = number_in("timerStep").value_or(0.0);
    const std::optional<double> first_script = number_in("firstScript");
    if (!first_script) fail("the page's hello has no time of its first script", &instance);
    return *first_script - instance.spawned_ms();
  }

  // Everything else, in one fresh instance.
  json measure(Program program, const std::string& name) {
    std::optional<Instance> instance_slot;
    server_.reset(name, [&instance_slot] {
      if (!instance_slot) return json{{"own", nullptr}, {"web", nullptr}};
      Instance& instance = *instance_slot;
      const Memories now = instance.memories();
      return json{{"own", to_json(now.own)}, {"web", to_json(now.web)}};
    });
    instance_slot.emplace(config_, workspace_, bus_, program, name);
    Instance& instance = *instance_slot;
    if (!server_.wait_hello(kStartTimeout)) {
      fail(std::string("the ") + name_of(program) + " page did not start", &instance);
    }
    json out;
    std::this_thread::sleep_for(kIdleWait);
    const Memories idle = instance.memories();
    if (!idle.own || !idle.web) fail("cannot read the memory of both processes", &instance);
    out["idle"] = {{"own", to_json(idle.own)}, {"web", to_json(idle.web)}};
    save_smaps(instance, name + "-idle");

    const std::string& text = workspace_.base64();
    std::unique_ptr<Profiler> profiling = profile("reads", instance, name);
    const json reads = checked(server_.run_step({{"kind", "reads"},
                                                 {"count", config_.reads},
                                                 {"path", workspace_.file().string()},
                                                 {"length", text.size()},
                                                 {"head", text.substr(0, 64)},
                                                 {"tail", text.substr(text.size() - 64)}},
                                                std::chrono::seconds(60 * config_.reads)),
                               "reads", instance);
    out["read_ms"] = reads.at("times");
    out["read_samples"] = server_.samples(reads.at("id").get<int>());
    profiling = profile("calls", instance, name);

    const json calls = checked(
        server_.run_step({{"kind", "calls"}, {"count", config_.calls}}, 600s), "calls", instance);
    out["call_ms"] = calls.at("times");
    profiling = profile("inflight", instance, name);

    const json inflight = checked(server_.run_step({{"kind", "inflight"},
                                                    {"count", config_.inflight},
                                                    {"rounds", config_.inflight_rounds}},
                                                   600s),
                                  "inflight", instance);
    out["inflight_ms"] = inflight.at("rounds");
    out["inflight_answered_once"] = inflight.at("answeredOnce");
    profiling = profile("saves", instance, name);

    out["save"] = saves(program, instance, name);
    profiling.reset();
    save_smaps(instance, name + "-end");
    server_.stop_page();
    server_.reset("", {});  // the sampler goes before the instance does
    return out;
  }

  [[nodiscard]] double timer_step_ms(Program program) const {
    const auto found = timer_step_ms_.find(program);
    return found == timer_step_ms_.end() ? 0 : found->second;
  }

 private:
  // Both processes' memory maps as NAME-own.smaps and NAME-web.smaps, when asked for.
  void save_smaps(Instance& instance, const std::string& name) {
    if (config_.smaps_dir.empty()) return;
    const std::filesystem::path folder = config_.smaps_dir;
    std::ofstream(folder / (name + "-own.smaps"))
        << read_text("/proc/" + std::to_string(instance.pid()) + "/smaps");
    if (const auto web = instance.web_pid()) {
      std::ofstream(folder / (name + "-web.smaps"))
          << read_text("/proc/" + std::to_string(*web) + "/smaps");
    }
  }

  // A recording of the step `kind` when the run was asked for one (the last
  // recording, if any, ends first).
  std::unique_ptr<Profiler> profile(const std::string& kind, Instance& instance,
                                    const std::string& name) {
    if (config_.profile != kind) return nullptr;
    const std::filesystem::path folder = config_.profile_dir.empty()
                                             ? std::filesystem::current_path()
                                             : std::filesystem::path(config_.profile_dir);
    return std::make_unique<Profiler>(folder / (name + "-" + kind + ".data"), instance.pid(),
                                      instance.web_pid());
  }

  json saves(Program program, Instance& instance, const std::string& name) {
    std::vector<std::string> names;
    for (int i = 0; i < config_.saves; ++i)
      names.push_back(name + "-save-" + std::to_string(i) + ".bin");
    std::unique_ptr<pexo::bench::DialogAnswerer> answerer;
    if (program == Program::ours) {
      answerer =
          std::make_unique<pexo::bench::DialogAnswerer>(instance.pid(), config_.saves, 300ms, 120s);
    }
    const json result = checked(server_.run_step({{"kind", "saves"}, {"names", names}},
                                                 std::chrono::seconds(120 * config_.saves)),
                                "saves", instance);
    const std::vector<double> called = numbers(result.at("called"));
    const std::vector<double> settled = numbers(result.at("settled"));
    json out;
    std::vector<double> took;
    std::vector<double> to_dialog;
    if (program == Program::ours) {
      const auto answers = answerer->finish();
      if (answers.size() != settled.size()) fail("a save dialog did not appear", &instance);
      for (std::size_t i = 0; i < answers.size(); ++i) {
        took.push_back(settled[i] - answers[i].answered_ms);
        to_dialog.push_back(answers[i].shown_ms - called[i]);
      }
      // The dialog starts in the program's working folder.
      if (!same_bytes(instance.work() / names.back(), workspace_.file())) {
        fail("the saved file does not hold the document's bytes", &instance);
      }
    } else {
      for (std::size_t i = 0; i < settled.size(); ++i) took.push_back(settled[i] - called[i]);
      if (!same_bytes(instance.save_path(), workspace_.file())) {
        fail("the floor's saved file does not hold the document's bytes", &instance);
      }
    }
    out["ms"] = took;
    if (!to_dialog.empty()) out["call_to_dialog_ms"] = to_dialog;
    return out;
  }

  const Config& config_;
  const Workspace& workspace_;
  const std::string& bus_;
  BenchServer& server_;
  std::map<Program, double> timer_step_ms_;
};

// The figures of one program from all its rounds.
struct Figures {
  std::vector<double> startup_ms;
  std::vector<json> rounds;
};

double kib_to_mb(double kib) {
  return kib / 1024.0;
}

json summarise(const Figures& figures) {
  using pexo::bench::median;
  using pexo::bench::quantile;
  std::vector<double> call_median, call_p99, inflight_rate, read_ms, save_ms, to_dialog;
  std::vector<double> idle_own, idle_web, over_idle_own, over_idle_web, growth_own, growth_web;
  bool answered_once = true;
  for (const json& round : figures.rounds) {
    const std::vector<double> calls = numbers(round.at("call_ms"));
    call_median.push_back(median(calls) * 1000);
    call_p99.push_back(quantile(calls, 0.99) * 1000);
    const std::vector<double> inflight = numbers(round.at("inflight_ms"));
    const double count = static_cast<double>(round.value("inflight_count", 0));
    inflight_rate.push_back(count * 1000 / median(inflight));
    answered_once = answered_once && round.at("inflight_answered_once").get<bool>();
    for (const double ms : numbers(round.at("read_ms"))) read_ms.push_back(ms);
    for (const double ms : numbers(round.at("save").at("ms"))) save_ms.push_back(ms);
    if (round.at("save").contains("call_to_dialog_ms")) {
      for (const double ms : numbers(round.at("save").at("call_to_dialog_ms")))
        to_dialog.push_back(ms);
    }
    const json& idle = round.at("idle");
    idle_own.push_back(idle.at("own").at("peak_kib").get<double>());
    idle_web.push_back(idle.at("web").at("peak_kib").get<double>());
    const json& samples = round.at("read_samples");
    const json& first = samples.at(0);
    over_idle_own.push_back(first.at("own").at("peak_kib").get<double>() - idle_own.back());
    over_idle_web.push_back(first.at("web").at("peak_kib").get<double>() - idle_web.back());
    const json& second = samples.at(1);
    const json& last = samples.at(samples.size() - 1);
    growth_own.push_back(last.at("own").at("rss_kib").get<double>() /
                         second.at("own").at("rss_kib").get<double>());
    growth_web.push_back(last.at("web").at("rss_kib").get<double>() /
                         second.at("web").at("rss_kib").get<double>());
  }
  json out;
  // Every round's figure too, to see how far they spread.
  out["rounds"] = {{"startup_ms", figures.startup_ms},
                   {"call_median_us", call_median},
                   {"call_p99_us", call_p99},
                   {"inflight_calls_per_s", inflight_rate}};
  out["startup_ms"] = median(figures.startup_ms);
  out["call_median_us"] = median(call_median);
  out["call_p99_us"] = median(call_p99);
  out["inflight_calls_per_s"] = median(inflight_rate);
  out["inflight_answered_once"] = answered_once;
  out["read_ms"] = median(read_ms);
  out["save_ms"] = median(save_ms);
  if (!to_dialog.empty()) out["save_call_to_dialog_ms"] = median(to_dialog);
  out["idle_peak_own_mb"] = kib_to_mb(median(idle_own));
  out["idle_peak_web_mb"] = kib_to_mb(median(idle_web));
  out["read_over_idle_own_mb"] = kib_to_mb(median(over_idle_own));
  out["read_over_idle_web_mb"] = kib_to_mb(median(over_idle_web));
  out["reads_rss_growth_own"] = median(growth_own);
  out["reads_rss_growth_web"] = median(growth_web);
  return out;
}

}  // namespace

int run_all(const Config& config);

int main(int argc, char** argv) {
  const std::optional<Config> config = parse_config(argc, argv);
  if (!config) {
    std::fprintf(stderr,
                 "usage: %s --ours PROGRAM --floor PROGRAM --out FILE.json [--starts N] "
                 "[--rounds N] [--calls N] [--inflight N] [--inflight-rounds N] [--reads N] "
                 "[--saves N] [--profile reads|calls|inflight|saves [--profile-dir DIR]] "
                 "[--network host] [--floor-sandbox on] [--smaps DIR]\n",
                 argv[0]);
    return 2;
  }
  try {
    return run_all(*config);
  } catch (const RunFailed&) {
    return 1;
  }
}

// Moves the benchmark and every program it starts into a network namespace
// of their own with only a loopback device, where port 3000 is theirs alone:
// a development server or another test on the machine's port 3000 neither
// disturbs the figures nor is disturbed. The display and the files are
// shared as before. False where the system does not allow it.
bool use_private_network() {
  if (::unshare(CLONE_NEWNET) != 0) return false;
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  ifreq request{};
  std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
  bool up = ::ioctl(fd, SIOCGIFFLAGS, &request) == 0;
  request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
  up = up && ::ioctl(fd, SIOCSIFFLAGS, &request) == 0;
  ::close(fd);
  return up;
}

int run_all(const Config& config_value) {
  const Config* config = &config_value;
  if (std::getenv("DISPLAY") == nullptr) fail("needs an X display (scripts/with-display)");
  if (config->private_network && !use_private_network()) {
    std::fprintf(stderr,
                 "bench_e2e: no network namespace of its own; using the machine's port 3000\n");
  }

  const Workspace workspace;
  if (!workspace.ready()) fail("cannot write the 50 MB file under /tmp");
  const SessionBus bus(workspace.root() / "bus");
  if (bus.address().empty()) fail("the private session bus did not start");
  // The end-to-end tests use the port too; wait for a while until they are done with it.
  std::unique_ptr<BenchServer> server;
  for (int attempt = 0; attempt < 300; ++attempt) {
    server = std::make_unique<BenchServer>(
        kPort,
        BenchServer::Content{read_text(PEXO_BENCH_PAGE_DIR "/dashboard.html"),
                             read_text(PEXO_BENCH_PAGE_DIR "/bench.js"), workspace.base64()});
    if (server->listening()) break;
    server.reset();
    if (attempt == 0) std::fprintf(stderr, "bench_e2e: waiting for 127.0.0.1:3000 to be free\n");
    std::this_thread::sleep_for(1s);
  }
  if (!server) fail("127.0.0.1:3000 stayed taken");

  Run run(*config, workspace, bus.address(), *server);
  std::map<Program, Figures> figures;
  // One start of each first, so that neither pays alone for a cold disk cache.
  (void)run.startup_ms(Program::floor, "warm-floor");
  (void)run.startup_ms(Program::ours, "warm-ours");
  for (int i = 0; i < config->starts; ++i) {
    const bool floor_first = i % 2 == 0;
    for (const Program program : {floor_first ? Program::floor : Program::ours,
                                  floor_first ? Program::ours : Program::floor}) {
      const std::string name = std::string("start-") + name_of(program) + "-" + std::to_string(i);
      figures[program].startup_ms.push_back(run.startup_ms(program, name));
    }
  }
  for (int i = 0; i < config->rounds; ++i) {
    const bool floor_first = i % 2 == 0;
    for (const Program program : {floor_first ? Program::floor : Program::ours,
                                  floor_first ? Program::ours : Program::floor}) {
      const std::string name = std::string(name_of(program)) + "-" + std::to_string(i);
      std::fprintf(stderr, "bench_e2e: round %d, %s\n", i + 1, name_of(program));
      json round = run.measure(program, name);
      round["inflight_count"] = config->inflight;
      figures[program].rounds.push_back(std::move(round));
    }
  }

  json out;
  out["cores"] = std::thread::hardware_concurrency();
  std::ifstream load("/proc/loadavg");
  std::string load_text;
  std::getline(load, load_text);
  load_text =
      load_text.substr(0, load_text.find(' ', load_text.find(' ', load_text.find(' ') + 1) + 1));
  out["loadavg"] = load_text;
  out["settings"] = {{"starts", config->starts},
                     {"rounds", config->rounds},
                     {"calls", config->calls},
                     {"inflight", config->inflight},
                     {"inflight_rounds", config->inflight_rounds},
                     {"reads", config->reads},
                     {"saves", config->saves}};
  for (const Program program : {Program::floor, Program::ours}) {
    json summary = summarise(figures[program]);
    // The memory samples of every round, for a closer look.
    for (const json& round : figures[program].rounds) {
      summary["memory_rounds"].push_back(
          {{"idle", round.at("idle")}, {"reads", round.at("read_samples")}});
    }
    summary["timer_step_ms"] = run.timer_step_ms(program);
    out[name_of(program)] = summary;
  }
  std::ofstream(config->out) << out.dump(2) << "\n";
  std::printf("%-34s %14s %14s\n", "figure", "ours", "floor");
  for (const auto& [key, value] : out["ours"].items()) {
    if (!value.is_number()) continue;
    std::printf("%-34s %14.3f %14.3f\n", key.c_str(), value.get<double>(),
                out["floor"].value(key, 0.0));
  }
  return 0;
}
