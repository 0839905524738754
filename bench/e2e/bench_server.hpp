// The development origin for the end-to-end benchmarks: a loopback HTTP server
// that serves the benchmark page and hands it its steps one at a time.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace pexo::bench {

class BenchServer {
 public:
  struct Content {
    std::string page;     // served under /i/NAME/dashboard
    std::string script;   // "/bench.js"
    std::string payload;  // "/payload": the Base64 text the page saves
  };
  // Called for each "/sample" the page posts, before it is answered; its
  // value is kept with the sample.
  using Sampler = std::function<nlohmann::json()>;

  // Binds 127.0.0.1:`port`; check listening() before use.
  BenchServer(std::uint16_t port, Content content);
  BenchServer(const BenchServer&) = delete;
  BenchServer& operator=(const BenchServer&) = delete;
  ~BenchServer();

  [[nodiscard]] bool listening() const { return listening_; }

  // Forgets the last page: for a program instance just started, whose page
  // is /i/`instance`/dashboard. Pages of other instances (or of programs the
  // benchmark did not start) get no steps and are not heard.
  void reset(const std::string& instance, Sampler sampler);
  // The page's first message, once its script runs: "program", "firstScript"
  // (the wall-clock time of its first script, in ms since the epoch) and
  // "timerStep".
  [[nodiscard]] std::optional<nlohmann::json> wait_hello(std::chrono::milliseconds timeout);
  // Hands the page `step` (given an "id" here) and waits for its result.
  [[nodiscard]] std::optional<nlohmann::json> run_step(nlohmann::json step,
                                                       std::chrono::milliseconds timeout);
  // The samples the page asked for during step `id`, in order, each with its "index".
  [[nodiscard]] std::vector<nlohmann::json> samples(int id) const;
  // The page's next step is to stop asking for more.
  void stop_page();

 private:
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  bool listening_ = false;
  Content content_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::string instance_;
  Sampler sampler_;
  std::optional<nlohmann::json> hello_;
  std::deque<nlohmann::json> steps_;
  std::map<int, nlohmann::json> results_;
  std::map<int, std::vector<nlohmann::json>> samples_;
  int next_id_ = 1;
};

}  // namespace pexo::bench
