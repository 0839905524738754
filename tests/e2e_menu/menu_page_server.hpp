// The development origin for the menu's end-to-end tests: an HTTP server on loopback that
// serves the menu test page under every path ending in "/dashboard" and collects its reports.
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

class MenuPageServer {
 public:
  // Binds 127.0.0.1:`port`; check listening() before use.
  explicit MenuPageServer(std::uint16_t port);
  MenuPageServer(const MenuPageServer&) = delete;
  MenuPageServer& operator=(const MenuPageServer&) = delete;
  ~MenuPageServer();

  [[nodiscard]] bool listening() const { return listening_; }

  // Every report so far, in arrival order (see pages/menu.js for the fields).
  [[nodiscard]] std::vector<nlohmann::json> reports() const;
  [[nodiscard]] std::size_t report_count() const;
  // Waits up to `timeout` for a report from the `from`th on that satisfies `match`.
  [[nodiscard]] std::optional<nlohmann::json> wait_report(
      const std::function<bool(const nlohmann::json&)>& match, std::chrono::milliseconds timeout,
      std::size_t from = 0) const;

  // The page fetches its next instruction from /command; this queues one.
  void send_command(nlohmann::json command);

 private:
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  bool listening_ = false;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<nlohmann::json> reports_;
  std::deque<nlohmann::json> commands_;
};

}  // namespace pexo::e2e
