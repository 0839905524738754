/*
 * Serves the plug-in test page and its script through a PageHost and matches scripts sent to the
 * page with the reports it posts back. send queues an {id, code} object and returns ids c1, c2 and
 * so on; wait_result waits for a "/report" post carrying that id, so results may be collected in
 * any order.
 */
#include "page_server.hpp"

namespace pexo::e2e_plugins {
namespace {

std::string page(const char* name) {
  return e2e::PageHost::file_text(std::string(PEXO_SOURCE_DIR) + "/tests/e2e_plugins/pages/" +
                                  name);
}

}  // namespace

PageServer::PageServer(std::uint16_t port)
    : host_(port,
            {{"/dashboard", page("plugins.html")},
             {"/plugins.js", page("plugins.js"), "text/javascript"}},
            "/command") {}

std::optional<nlohmann::json> PageServer::wait_load(std::chrono::milliseconds timeout) {
  auto load = wait_result("load", timeout);
  if (!load) return std::nullopt;
  // Only the report's "value" is returned, not its id.
  return (*load)["value"];
}

std::string PageServer::send(const std::string& code) {
  // The "c" prefix keeps these ids apart from the page's own "load" report.
  const std::string id = "c" + std::to_string(next_id_++);
  host_.queue({{"id", id}, {"code", code}});
  return id;
}

std::optional<nlohmann::json> PageServer::wait_result(const std::string& id,
                                                      std::chrono::milliseconds timeout) {
  return host_.wait_posted(
      "/report", [&](const nlohmann::json& report) { return report.value("id", "") == id; },
      timeout);
}

std::optional<nlohmann::json> PageServer::run(const std::string& code,
                                              std::chrono::milliseconds timeout) {
  return wait_result(send(code), timeout);
}

}  // namespace pexo::e2e_plugins
