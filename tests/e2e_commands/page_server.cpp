#include "page_server.hpp"

#include <httplib.h>
#include <sys/socket.h>

#include <fstream>
#include <sstream>

namespace pexo::e2e_commands {
namespace {

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string fixture(const char* name) {
  return file_text(std::string(PEXO_SOURCE_DIR) + "/tests/e2e_commands/pages/" + name);
}

void serve(httplib::Server& server, const std::string& pattern, const std::string& body,
           const std::string& type) {
  server.Get(pattern, [body, type](const httplib::Request&, httplib::Response& response) {
    response.set_header("Cache-Control", "no-store");
    response.set_content(body, type);
  });
}

}  // namespace

PageServer::PageServer(std::uint16_t port, const std::vector<ExtraPage>& extra)
    : server_(std::make_unique<httplib::Server>()) {
  for (const ExtraPage& page : extra) {
    serve(*server_, page.path, file_text(page.file), page.type.c_str());
  }
  serve(*server_, R"(.*/dashboard)", fixture("commands.html"), "text/html; charset=utf-8");
  serve(*server_, "/commands.js", fixture("commands.js"), "text/javascript");
  serve(*server_, "/frame", fixture("frame.html"), "text/html; charset=utf-8");
  serve(*server_, "/frame.js", fixture("frame.js"), "text/javascript");

  server_->Get("/next", [this](const httplib::Request&, httplib::Response& response) {
    response.set_header("Cache-Control", "no-store");
    const std::lock_guard lock(mutex_);
    if (steps_.empty()) {
      response.set_content("null", "application/json");
      return;
    }
    response.set_content(steps_.front().dump(), "application/json");
    steps_.pop_front();
  });
  const auto collect = [this](bool is_result) {
    return [this, is_result](const httplib::Request& request, httplib::Response& response) {
      auto body = nlohmann::json::parse(request.body, nullptr, false);
      if (body.is_discarded() || !body.is_object()) {
        response.status = 400;
        return;
      }
      {
        const std::lock_guard lock(mutex_);
        if (is_result) {
          const int id = body.value("id", 0);
          results_[id] = std::move(body);
        } else {
          reports_.push_back(std::move(body));
        }
      }
      changed_.notify_all();
      response.status = 204;
    };
  };
  server_->Post("/result", collect(true));
  server_->Post("/report", collect(false));
  // A 50 MB file's record is reported as a summary; this only bounds the rest.
  server_->set_payload_max_length(16U << 20U);

  // Connections of an earlier server on this port may linger in TIME_WAIT.
  server_->set_socket_options([](socket_t sock) {
    const int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  if (!server_->bind_to_port("127.0.0.1", port)) return;
  listening_ = true;
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  for (int i = 0; i < 500 && !server_->is_running(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

PageServer::~PageServer() {
  server_->stop();
  if (thread_.joinable()) thread_.join();
}

int PageServer::send(nlohmann::json step) {
  const std::lock_guard lock(mutex_);
  const int id = next_id_++;
  step["id"] = id;
  steps_.push_back(std::move(step));
  return id;
}

std::optional<nlohmann::json> PageServer::wait_result(int id,
                                                      std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  if (!changed_.wait_for(lock, timeout, [&] { return results_.contains(id); })) return std::nullopt;
  return results_.at(id);
}

std::optional<nlohmann::json> PageServer::run(nlohmann::json step,
                                              std::chrono::milliseconds timeout) {
  return wait_result(send(std::move(step)), timeout);
}

std::size_t PageServer::report_count() const {
  const std::lock_guard lock(mutex_);
  return reports_.size();
}

std::optional<nlohmann::json> PageServer::wait_report(
    const std::function<bool(const nlohmann::json&)>& match, std::chrono::milliseconds timeout,
    std::size_t from) const {
  std::unique_lock lock(mutex_);
  std::optional<nlohmann::json> found;
  changed_.wait_for(lock, timeout, [&] {
    for (std::size_t i = from; i < reports_.size(); ++i) {
      if (match(reports_[i])) {
        found = reports_[i];
        return true;
      }
    }
    return false;
  });
  return found;
}

}  // namespace pexo::e2e_commands
