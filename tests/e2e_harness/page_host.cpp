/*
 * Runs a small HTTP server on a background thread that serves fixed page files, hands out queued
 * instructions and keeps posted JSON. The constructor registers every handler before binding, then
 * starts listen_after_bind on thread_. The queue, the posts and the request paths share one mutex.
 * The POST handler signals changed_, which wait_posted and wait_posted_all wait on. The destructor
 * stops the server and joins the thread.
 */
#include "page_host.hpp"

#include <httplib.h>
#include <sys/socket.h>

#include <fstream>
#include <sstream>

namespace pexo::e2e {

std::string PageHost::file_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

PageHost::PageHost(std::uint16_t port, std::vector<File> files, std::string queue_path)
    : server_(std::make_unique<httplib::Server>()) {
  // Records the path of each request the server logs, under the mutex, because handlers run on the
  // server's threads.
  server_->set_logger([this](const httplib::Request& request, const httplib::Response&) {
    const std::lock_guard lock(mutex_);
    paths_.push_back(request.path);
  });
  for (File& file : files) {
    // Each file's body and type are moved into its handler, so `files` is used up; no-store makes
    // the page fetch every time.
    server_->Get(file.path, [body = std::move(file.body), type = std::move(file.type)](
                                const httplib::Request&, httplib::Response& response) {
      response.set_header("Cache-Control", "no-store");
      response.set_content(body, type);
    });
  }
  server_->Get(queue_path, [this](const httplib::Request&, httplib::Response& response) {
    response.set_header("Cache-Control", "no-store");
    const std::lock_guard lock(mutex_);
    // An empty queue answers the literal JSON null with status 200, so the page can poll without
    // error.
    if (queue_.empty()) {
      response.set_content("null", "application/json");
      return;
    }
    response.set_content(queue_.front().dump(), "application/json");
    queue_.pop_front();
  });
  server_->Post(R"(/.*)", [this](const httplib::Request& request, httplib::Response& response) {
    // Parsing without exceptions marks bad input as discarded; anything that is not an object gets
    // 400 and is not kept.
    auto body = nlohmann::json::parse(request.body, nullptr, false);
    if (body.is_discarded() || !body.is_object()) {
      response.status = 400;
      return;
    }
    {
      const std::lock_guard lock(mutex_);
      posts_[request.path].push_back(std::move(body));
    }
    // The lock is released before notifying, so woken waiters can take it at once.
    changed_.notify_all();
    response.status = 204;
  });
  // A large record is posted as a summary; this only bounds the rest.
  server_->set_payload_max_length(16U << 20U);
  // Connections of an earlier server on this port may linger in TIME_WAIT;
  // SO_REUSEADDR binds past them, while a live listener still refuses us.
  server_->set_socket_options([](socket_t sock) {
    const int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  // A failed bind leaves listening_ false and no thread; the destructor then stops a server that
  // never ran and skips the join.
  if (!server_->bind_to_port("127.0.0.1", port)) return;
  listening_ = true;
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // Waits at most 500 × 2 ms = 1 s for the server to report running, then returns either way.
  for (int i = 0; i < 500 && !server_->is_running(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

PageHost::~PageHost() {
  // stop() makes listen_after_bind return, which lets the join finish.
  server_->stop();
  if (thread_.joinable()) thread_.join();
}

void PageHost::queue(nlohmann::json instruction) {
  const std::lock_guard lock(mutex_);
  queue_.push_back(std::move(instruction));
}

std::vector<nlohmann::json> PageHost::posted(const std::string& path) const {
  const std::lock_guard lock(mutex_);
  const auto found = posts_.find(path);
  return found == posts_.end() ? std::vector<nlohmann::json>{} : found->second;
}

std::size_t PageHost::posted_count(const std::string& path) const {
  const std::lock_guard lock(mutex_);
  const auto found = posts_.find(path);
  return found == posts_.end() ? 0 : found->second.size();
}

std::optional<nlohmann::json> PageHost::wait_posted(const std::string& path, const Match& match,
                                                    std::chrono::milliseconds timeout,
                                                    std::size_t from) const {
  std::unique_lock lock(mutex_);
  std::optional<nlohmann::json> found;
  // The predicate is checked again on every post, starting from index `from`; the first match is
  // copied out, and none is returned on timeout.
  changed_.wait_for(lock, timeout, [&] {
    const auto list = posts_.find(path);
    if (list == posts_.end()) return false;
    for (std::size_t i = from; i < list->second.size(); ++i) {
      if (match(list->second[i])) {
        found = list->second[i];
        return true;
      }
    }
    return false;
  });
  return found;
}

std::vector<nlohmann::json> PageHost::wait_posted_all(const std::string& path, const Match& match,
                                                      std::size_t count,
                                                      std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  std::vector<nlohmann::json> found;
  // Each wake-up rebuilds the list from all posts. On timeout fewer than `count` may come back, so
  // callers compare the size.
  changed_.wait_for(lock, timeout, [&] {
    found.clear();
    const auto list = posts_.find(path);
    if (list == posts_.end()) return false;
    for (const auto& post : list->second) {
      if (match(post)) found.push_back(post);
    }
    return found.size() >= count;
  });
  return found;
}

std::vector<std::string> PageHost::requested_paths() const {
  const std::lock_guard lock(mutex_);
  // A copy, taken under the lock while server threads may still be appending.
  return paths_;
}

}  // namespace pexo::e2e
