#include "src/lib/setup_app.hpp"

#include <string>

#include "framework/core/fatal.hpp"
#include "framework/core/webview_window.hpp"
#include "src/lib/app_base_url.hpp"
#include "src/lib/main_window.hpp"
#include "src/lib/menu/menu_bar.hpp"

namespace pexo::shell {

std::expected<void, std::string> setup_app(const fw::AppHandle& app) {
  auto address = window_address(app_base_url());
  if (!address) fw::fatal("invalid PEXO_APP_URL: " + std::string(address.error()));

  auto window = fw::WebviewWindow::create(app, main_window_settings(*address));
  if (!window) return std::unexpected(window.error().message);

  // A window that could not take the focus is still usable.
  (void)window->set_focus();

  // The menu bar, once the main window exists to show it: built, set as the
  // application menu, then given its menu-event listener.
  if (auto menu = install_menu_bar(app); !menu) return std::unexpected(menu.error());

  return {};
}

}  // namespace pexo::shell
