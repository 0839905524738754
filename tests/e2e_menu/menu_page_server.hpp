// The development origin for the menu's end-to-end tests: an HTTP server on loopback that
// serves the menu test page under every path ending in "/dashboard" and collects its reports.
#pragma once

#include <chrono>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "page_host.hpp"

namespace pexo::e2e {

class MenuPageServer {
 public:
  // Binds 127.0.0.1:`port`; check listening() before use.
  explicit MenuPageServer(std::uint16_t port);

  [[nodiscard]] bool listening() const { return host_.listening(); }

  // Every report so far, in arrival order (see pages/menu.js for the fields).
  [[nodiscard]] std::vector<nlohmann::json> reports() const { return host_.posted("/report"); }
  [[nodiscard]] std::size_t report_count() const { return host_.posted_count("/report"); }
  // Waits up to `timeout` for a report from the `from`th on that satisfies `match`.
  [[nodiscard]] std::optional<nlohmann::json> wait_report(const PageHost::Match& match,
                                                          std::chrono::milliseconds timeout,
                                                          std::size_t from = 0) const {
    return host_.wait_posted("/report", match, timeout, from);
  }

  // The page fetches its next instruction from /command; this queues one.
  void send_command(nlohmann::json command) { host_.queue(std::move(command)); }

 private:
  PageHost host_;
};

}  // namespace pexo::e2e
