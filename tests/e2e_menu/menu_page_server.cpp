#include "menu_page_server.hpp"

#include <httplib.h>

#include <fstream>
#include <sstream>

namespace pexo::e2e {
namespace {

std::string page_file(const char* name) {
  std::ifstream in(std::string(PEXO_SOURCE_DIR) + "/tests/e2e_menu/pages/" + name,
                   std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

MenuPageServer::MenuPageServer(std::uint16_t port) : server_(std::make_unique<httplib::Server>()) {
  const std::string page = page_file("dashboard.html");
  const std::string script = page_file("menu.js");
  server_->Get(R"(.*/dashboard)", [page](const httplib::Request&, httplib::Response& response) {
    response.set_header("Cache-Control", "no-store");
    response.set_content(page, "text/html; charset=utf-8");
  });
  server_->Get("/menu.js", [script](const httplib::Request&, httplib::Response& response) {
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
  // Without SO_REUSEPORT, so that a port another server holds is refused
  // rather than shared with it.
  server_->set_socket_options([](socket_t socket) {
    const int yes = 1;
    ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  if (!server_->bind_to_port("127.0.0.1", port)) return;
  listening_ = true;
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  for (int i = 0; i < 500 && !server_->is_running(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

MenuPageServer::~MenuPageServer() {
  server_->stop();
  if (thread_.joinable()) thread_.join();
}

std::vector<nlohmann::json> MenuPageServer::reports() const {
  const std::lock_guard lock(mutex_);
  return reports_;
}

std::size_t MenuPageServer::report_count() const {
  const std::lock_guard lock(mutex_);
  return reports_.size();
}

std::optional<nlohmann::json> MenuPageServer::wait_report(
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

void MenuPageServer::send_command(nlohmann::json command) {
  const std::lock_guard lock(mutex_);
  commands_.push_back(std::move(command));
}

}  // namespace pexo::e2e
