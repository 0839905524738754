// A stand-in for the web application on loopback: serves the test page that calls the
// program's commands step by step, and collects what the page sends back.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "page_host.hpp"

namespace pexo::e2e_commands {

// A further page a test serves: a request path (a regular expression), the
// file that answers it and its content type.
struct ExtraPage {
  std::string path;
  std::string file;
  std::string type = "text/html; charset=utf-8";
};

// Every path ending in "/dashboard" is the command page (pages/commands.html),
// "/frame" the page for an iframe of another origin (pages/frame.html).
class PageServer {
 public:
  // Binds 127.0.0.1:`port`, serving `extra` besides; check listening() before use.
  explicit PageServer(std::uint16_t port, const std::vector<ExtraPage>& extra = {});

  [[nodiscard]] bool listening() const { return host_.listening(); }

  // Queues a step for the page (an object with "do" and its members) and
  // returns its id; the page runs each step as soon as it fetches it, without
  // waiting for the steps before it to end.
  int send(nlohmann::json step);
  // The page's result for step `id`, waiting up to `timeout`.
  [[nodiscard]] std::optional<nlohmann::json> wait_result(int id,
                                                          std::chrono::milliseconds timeout) const;
  // send() and wait_result() together.
  [[nodiscard]] std::optional<nlohmann::json> run(nlohmann::json step,
                                                  std::chrono::milliseconds timeout);

  // Reports the pages post by themselves ("load", "frame"), in order.
  [[nodiscard]] std::size_t report_count() const { return host_.posted_count("/report"); }
  [[nodiscard]] std::optional<nlohmann::json> wait_report(const e2e::PageHost::Match& match,
                                                          std::chrono::milliseconds timeout,
                                                          std::size_t from = 0) const {
    return host_.wait_posted("/report", match, timeout, from);
  }

 private:
  e2e::PageHost host_;
  std::mutex mutex_;
  int next_id_ = 1;
};

}  // namespace pexo::e2e_commands
