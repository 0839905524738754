// The development origin for the plug-in end-to-end tests: serves a test page on
// 127.0.0.1:3000/dashboard that runs the test's scripts and reports their results.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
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

namespace pexo::e2e_plugins {

class PageServer {
 public:
  explicit PageServer(std::uint16_t port);
  PageServer(const PageServer&) = delete;
  PageServer& operator=(const PageServer&) = delete;
  ~PageServer();

  [[nodiscard]] bool listening() const { return listening_; }

  // Waits for the page's "load" report (its value: innerWidth, innerHeight).
  [[nodiscard]] std::optional<nlohmann::json> wait_load(std::chrono::milliseconds timeout);
  // Queues `code` (the body of an async function) for the page; returns its id.
  std::string send(const std::string& code);
  // The page's report for `id`: {"ok": true, "value": ...} or {"ok": false, "error": ...}.
  [[nodiscard]] std::optional<nlohmann::json> wait_result(const std::string& id,
                                                          std::chrono::milliseconds timeout);
  // send() then wait_result().
  [[nodiscard]] std::optional<nlohmann::json> run(const std::string& code,
                                                  std::chrono::milliseconds timeout);

 private:
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  bool listening_ = false;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<nlohmann::json> reports_;
  std::deque<nlohmann::json> commands_;
  int next_id_ = 1;
};

}  // namespace pexo::e2e_plugins
