/*
 * Builds the menu test server's PageHost from the files under tests/e2e_menu/pages.
 */
#include "menu_page_server.hpp"

namespace pexo::e2e {
namespace {

std::string page(const char* name) {
  return PageHost::file_text(std::string(PEXO_SOURCE_DIR) + "/tests/e2e_menu/pages/" + name);
}

}  // namespace

MenuPageServer::MenuPageServer(std::uint16_t port)
    : host_(port,
            {{R"(.*/dashboard)", page("dashboard.html")},
             {"/menu.js", page("menu.js"), "text/javascript"}},
            "/command") {}

}  // namespace pexo::e2e
