#include "page_server.hpp"

#include <httplib.h>
#include <sys/socket.h>

#include <fstream>
#include <sstream>

namespace pexo::e2e_plugins {
namespace {

std::string fixture(const char* name) {
  std::ifstream in(std::string(PEXO_SOURCE_DIR) + "/tests/e2e_plugins/pages/" + name,
                   std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

PageServer::PageServer(std::uint16_t port) : server_(std::make_unique<httplib::Server>()) {
  const std::string page = fixture("plugins.html");
  const std::string script = fixture("plugins.js");
  server_->Get("/dashboard", [page](const httplib::Request&, httplib::Response& response) {
    response.set_header("Cache-Control", "no-store");
    response.set_content(page, "text/html; charset=utf-8");
  });
  server_->Get("/plugins.js", [script](const httplib::Request&, httplib::Response& response) {
    response.set_header("Cache-Control", "no-store");
    response.set_content(script, "text/javascript");
  });
  server_->Post("/report", [this](const httplib::Request& request, httplib::Response& response) {
    auto report = nlohmann::json::parse(request.body, nullptr, false);
    if (report.is_discarded()) {
      response.status = 400;
      return;
    }
    {
      const std::lock_guard lock(mutex_);
      reports_.push_back(std::move(report));
    }
    changed_.notify_all();
    response.status = 204;
  });
  server_->Get("/command", [this](const httplib::Request&, httplib::Response& response) {
    response.set_header("Cache-Control", "no-store");
    const std::lock_guard lock(mutex_);
    if (commands_.empty()) {
      response.set_content("null", "application/json");
      return;
    }
    response.set_content(commands_.front().dump(), "application/json");
    commands_.pop_front();
  });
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

std::optional<nlohmann::json> PageServer::wait_load(std::chrono::milliseconds timeout) {
  auto load = wait_result("load", timeout);
  if (!load) return std::nullopt;
  return (*load)["value"];
}

std::string PageServer::send(const std::string& code) {
  const std::lock_guard lock(mutex_);
  const std::string id = "c" + std::to_string(next_id_++);
  commands_.push_back({{"id", id}, {"code", code}});
  return id;
}

std::optional<nlohmann::json> PageServer::wait_result(const std::string& id,
                                                      std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  std::optional<nlohmann::json> found;
  changed_.wait_for(lock, timeout, [&] {
    for (const auto& report : reports_) {
      if (report.value("id", "") == id) {
        found = report;
        return true;
      }
    }
    return false;
  });
  return found;
}

std::optional<nlohmann::json> PageServer::run(const std::string& code,
                                              std::chrono::milliseconds timeout) {
  return wait_result(send(code), timeout);
}

}  // namespace pexo::e2e_plugins
