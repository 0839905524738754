// The development origin for the end-to-end tests: an HTTP server on loopback
// that serves the test page under every path ending in "/dashboard" and
// collects what the page reports about itself.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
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

namespace pexo::e2e {

class ReportServer {
 public:
  // Binds 127.0.0.1:`port`; check listening() before use.
  explicit ReportServer(std::uint16_t port);
  ReportServer(const ReportServer&) = delete;
  ReportServer& operator=(const ReportServer&) = delete;
  ~ReportServer();

  [[nodiscard]] bool listening() const { return listening_; }

  // Every report received so far, in order: objects with "kind", "href",
  // "title", "innerWidth" and "innerHeight".
  [[nodiscard]] std::vector<nlohmann::json> reports() const;
  // How many reports have come in so far.
  [[nodiscard]] std::size_t report_count() const;
  // Waits up to `timeout` for a report that satisfies `match`, among those
  // from the `from`th on, and returns it.
  [[nodiscard]] std::optional<nlohmann::json> wait_report(
      const std::function<bool(const nlohmann::json&)>& match, std::chrono::milliseconds timeout,
      std::size_t from = 0) const;
  // Waits up to `timeout` until `count` reports satisfy `match`; returns those found.
  [[nodiscard]] std::vector<nlohmann::json> wait_reports(
      const std::function<bool(const nlohmann::json&)>& match, std::size_t count,
      std::chrono::milliseconds timeout) const;
  // The paths requested so far, in order.
  [[nodiscard]] std::vector<std::string> requested_paths() const;

  // The page fetches its next instruction from /command; this sets it (once).
  void send_command(nlohmann::json command);

 private:
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  bool listening_ = false;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<nlohmann::json> reports_;
  std::vector<std::string> paths_;
  std::deque<nlohmann::json> commands_;
};

}  // namespace pexo::e2e
