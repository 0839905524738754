// The development origin for the end-to-end tests: an HTTP server on loopback
// that serves the test page under every path ending in "/dashboard" and
// collects what the page reports about itself.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "page_host.hpp"

namespace pexo::e2e {

class ReportServer {
 public:
  // Binds 127.0.0.1:`port`; check listening() before use.
  explicit ReportServer(std::uint16_t port);

  [[nodiscard]] bool listening() const { return host_.listening(); }

  // Every report received so far, in order: objects with "kind", "href",
  // "title", "innerWidth" and "innerHeight".
  [[nodiscard]] std::vector<nlohmann::json> reports() const { return host_.posted("/report"); }
  // How many reports have come in so far.
  [[nodiscard]] std::size_t report_count() const { return host_.posted_count("/report"); }
  // Waits up to `timeout` for a report that satisfies `match`, among those
  // from the `from`th on, and returns it.
  [[nodiscard]] std::optional<nlohmann::json> wait_report(const PageHost::Match& match,
                                                          std::chrono::milliseconds timeout,
                                                          std::size_t from = 0) const {
    return host_.wait_posted("/report", match, timeout, from);
  }
  // Waits up to `timeout` until `count` reports satisfy `match`; returns those found.
  [[nodiscard]] std::vector<nlohmann::json> wait_reports(const PageHost::Match& match,
                                                         std::size_t count,
                                                         std::chrono::milliseconds timeout) const {
    return host_.wait_posted_all("/report", match, count, timeout);
  }
  // The paths requested so far, in order.
  [[nodiscard]] std::vector<std::string> requested_paths() const { return host_.requested_paths(); }

  // The page fetches its next instruction from /command; this queues one.
  void send_command(nlohmann::json command) { host_.queue(std::move(command)); }

 private:
  PageHost host_;
};

}  // namespace pexo::e2e
