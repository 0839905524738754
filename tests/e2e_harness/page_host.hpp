// A test's stand-in for the web application on loopback: serves the test's page
// files, hands the page queued instructions one at a time, and collects the
// JSON objects the page posts back.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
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

namespace pexo::e2e {

class PageHost {
 public:
  struct File {
    std::string path;  // a regular expression for the request path
    std::string body;
    std::string type = "text/html; charset=utf-8";
  };
  using Match = std::function<bool(const nlohmann::json&)>;

  // Binds 127.0.0.1:`port` and serves `files`; GET `queue_path` answers the
  // next queued instruction (or null), a POST of a JSON object to any other
  // path is kept under that path. Check listening() before use.
  PageHost(std::uint16_t port, std::vector<File> files, std::string queue_path);
  PageHost(const PageHost&) = delete;
  PageHost& operator=(const PageHost&) = delete;
  ~PageHost();

  // The text of a file, "" when it cannot be read.
  [[nodiscard]] static std::string file_text(const std::filesystem::path& path);

  [[nodiscard]] bool listening() const { return listening_; }

  // Queues an instruction; each is handed out once, in order.
  void queue(nlohmann::json instruction);

  // What was posted to `path` so far, in order, and how much.
  [[nodiscard]] std::vector<nlohmann::json> posted(const std::string& path) const;
  [[nodiscard]] std::size_t posted_count(const std::string& path) const;
  // Waits up to `timeout` for a post to `path`, from the `from`th on, that
  // satisfies `match`.
  [[nodiscard]] std::optional<nlohmann::json> wait_posted(const std::string& path,
                                                          const Match& match,
                                                          std::chrono::milliseconds timeout,
                                                          std::size_t from = 0) const;
  // Waits up to `timeout` until `count` posts to `path` satisfy `match`; those found.
  [[nodiscard]] std::vector<nlohmann::json> wait_posted_all(
      const std::string& path, const Match& match, std::size_t count,
      std::chrono::milliseconds timeout) const;

  // The paths requested so far, in order.
  [[nodiscard]] std::vector<std::string> requested_paths() const;

 private:
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  bool listening_ = false;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::deque<nlohmann::json> queue_;
  std::map<std::string, std::vector<nlohmann::json>> posts_;
  std::vector<std::string> paths_;
};

}  // namespace pexo::e2e
