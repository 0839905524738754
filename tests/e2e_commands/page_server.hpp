// A stand-in for the web application on loopback: serves the test page that calls the
// program's commands step by step, and collects what the page sends back.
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
  PageServer(const PageServer&) = delete;
  PageServer& operator=(const PageServer&) = delete;
  ~PageServer();

  [[nodiscard]] bool listening() const { return listening_; }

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
  [[nodiscard]] std::size_t report_count() const;
  [[nodiscard]] std::optional<nlohmann::json> wait_report(
      const std::function<bool(const nlohmann::json&)>& match, std::chrono::milliseconds timeout,
      std::size_t from = 0) const;

 private:
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  bool listening_ = false;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  int next_id_ = 1;
  std::deque<nlohmann::json> steps_;
  std::map<int, nlohmann::json> results_;
  std::vector<nlohmann::json> reports_;
};

}  // namespace pexo::e2e_commands
