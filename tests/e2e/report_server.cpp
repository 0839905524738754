/*
 * Serves dashboard.html under any path ending in "/dashboard", report.js as JavaScript, and hands
 * "/command" to the PageHost for queued commands.
 */
#include "report_server.hpp"

namespace pexo::e2e {
namespace {

std::string page(const char* name) {
  // Pages are read from the source tree named by PEXO_SOURCE_DIR at compile time.
  return PageHost::file_text(std::string(PEXO_SOURCE_DIR) + "/tests/e2e/pages/" + name);
}

}  // namespace

ReportServer::ReportServer(std::uint16_t port)
    : host_(port,
            {{R"(.*/dashboard)", page("dashboard.html")},
             {"/report.js", page("report.js"), "text/javascript"}},
            "/command") {}

}  // namespace pexo::e2e
