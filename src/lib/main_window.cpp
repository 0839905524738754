#include "src/lib/main_window.hpp"

#include <string>

namespace pexo::shell {

fw::WindowSettings main_window_settings(const url::Url& address) {
  fw::WindowSettings settings;
  settings.label = std::string(kMainWindowLabel);
  settings.url = std::string(address.href());
  settings.title = std::string(kProductName);
  settings.inner_size = kMainWindowInnerSize;
  settings.min_inner_size = kMainWindowMinInnerSize;
  settings.devtools = true;
  // Zooming is the page's business: the menu forwards zoom commands to it.
  settings.zoom_hotkeys = false;
  return settings;
}

std::optional<fw::WebviewWindow> main_window(const fw::AppHandle& app) {
  return app.webview_window(kMainWindowLabel);
}

}  // namespace pexo::shell
