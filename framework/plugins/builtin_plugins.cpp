/*
 * Carries out the commands of the built-in plug-ins and registers them with the builder. Each
 * handle compares call.command with the names it serves, answers through call.invoke.reply and
 * returns true. It returns false for any other command, so the call counts as not handled by that
 * plug-in. The window and webview commands act on the window or webview that sent the call.
 */
#include "framework/plugins/builtin_plugins.hpp"

#include <memory>

#include "framework/core/app_core.hpp"
#include "framework/core/webview_window.hpp"
#include "framework/plugins/plugin_scripts.hpp"
#include "semver/semver.hpp"

namespace pexo::fw::plugins {

bool AppPlugin::handle(PluginCall& call) {
  const AppHandle& app = call.invoke.webview.app();
  if (call.command == "name") {
    call.invoke.reply.resolve(app.package().name);
    return true;
  }
  if (call.command == "identifier") {
    call.invoke.reply.resolve(app.settings().identifier);
    return true;
  }
  if (call.command == "version") {
    // The package version reaches the page as semver::to_string's text, not as a structured value.
    call.invoke.reply.resolve(semver::to_string(app.package().version));
    return true;
  }
  if (call.command == "toolkit_version") {
    call.invoke.reply.resolve(std::string(framework_version));
    return true;
  }
  return false;
}

std::optional<std::string_view> WindowPlugin::page_script() const {
  return scripts::drag_region_script;
}

bool WindowPlugin::handle(PluginCall& call) {
  if (call.command != "internal_toggle_maximize") return false;
  const WebviewWindow& window = call.invoke.webview;
  // The backend toggles the window by the caller's id. A backend error reaches the page as a
  // rejection carrying its message, and success resolves with null.
  auto toggled = window.app().core()->backend->toggle_maximize(window.id());
  if (!toggled) {
    call.invoke.reply.reject(toggled.error().message);
  } else {
    call.invoke.reply.resolve(nullptr);
  }
  return true;
}

bool WebviewPlugin::handle(PluginCall& call) {
  if (call.command != "internal_toggle_devtools") return false;
  const WebviewWindow& webview = call.invoke.webview;
  // The devtools state is read first so that one command can toggle. If the query fails, its error
  // is the result. If devtools are open they are closed, and if closed they are opened.
  auto open = webview.is_devtools_open();
  std::expected<void, Error> done =
      !open ? std::unexpected(open.error())
            : (*open ? webview.close_devtools() : webview.open_devtools());
  if (!done) {
    call.invoke.reply.reject(done.error().message);
  } else {
    call.invoke.reply.resolve(nullptr);
  }
  return true;
}

void add_builtin_plugins(Builder& builder) {
  builder.plugin(std::make_unique<AppPlugin>());
  builder.plugin(std::make_unique<WindowPlugin>());
  builder.plugin(std::make_unique<WebviewPlugin>());
  // Each of the six names gets its own UnservedPlugin instance, so a call to any of these keys
  // finds a registered plug-in.
  for (const char* name : {"event", "image", "menu", "path", "resources", "tray"}) {
    builder.plugin(std::make_unique<UnservedPlugin>(name));
  }
}

}  // namespace pexo::fw::plugins
