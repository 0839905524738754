// The development origin for the plug-in end-to-end tests: serves a test page on
// 127.0.0.1:3000/dashboard that runs the test's scripts and reports their results.
#pragma once

#include <chrono>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "page_host.hpp"

namespace pexo::e2e_plugins {

class PageServer {
 public:
  explicit PageServer(std::uint16_t port);

  [[nodiscard]] bool listening() const { return host_.listening(); }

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
  e2e::PageHost host_;
  int next_id_ = 1;
};

}  // namespace pexo::e2e_plugins
