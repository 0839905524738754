#include "src/lib/menu/menu_commands.hpp"

#include <array>

#include "framework/core/webview_window.hpp"
#include "framework/plugins/opener_plugin.hpp"
#include "src/lib/app_base_url.hpp"
#include "src/lib/main_window.hpp"

namespace pexo::shell {
namespace {

// A webview whose web process has gone (crashed or killed) has no page to run
// this in; the backend then reloads the webview itself, so the menu's reload
// brings the page back either way.
constexpr std::string_view kReloadScript = "window.location.reload();";

enum class Effect { PageEvent, Reload, Devtools, WebSite };

struct Command {
  std::string_view id;
  Effect effect;
  std::string_view action;  // the page event's detail
};

constexpr std::array kCommands = {
    Command{"file:new", Effect::PageEvent, "new"},
    Command{"file:open", Effect::PageEvent, "open"},
    Command{"file:save", Effect::PageEvent, "save"},
    Command{"file:save-as", Effect::PageEvent, "save-as"},
    Command{"file:print", Effect::PageEvent, "print"},
    Command{"view:zoom-in", Effect::PageEvent, "zoom-in"},
    Command{"view:zoom-out", Effect::PageEvent, "zoom-out"},
    Command{"view:zoom-reset", Effect::PageEvent, "zoom-reset"},
    Command{"view:reload", Effect::Reload, {}},
    Command{"view:devtools", Effect::Devtools, {}},
    Command{"help:site", Effect::WebSite, {}},
};

void reload(const fw::AppHandle& app) {
  if (const auto window = main_window(app)) (void)window->eval(kReloadScript);
}

void toggle_devtools(const fw::AppHandle& app) {
  const auto window = main_window(app);
  if (!window) return;
  const auto open = window->is_devtools_open();
  if (!open) return;
  if (*open) {
    (void)window->close_devtools();
  } else {
    (void)window->open_devtools();
  }
}

void open_web_site(const fw::AppHandle& app) {
  // The base address as it stands: no "/" trimmed, nothing appended. The
  // main window plays no part, so this works after it has closed.
  const auto* opener = dynamic_cast<const fw::plugins::OpenerPlugin*>(
      app.plugin(fw::plugins::OpenerPlugin::plugin_name));
  if (opener != nullptr) (void)opener->open_url(app_base_url());
}

}  // namespace

std::string menu_action_script(std::string_view action) {
  std::string script = "window.dispatchEvent(new CustomEvent('pexo:menu', { detail: \"";
  script += action;
  script += "\" }));";
  return script;
}

void dispatch_menu_action(const fw::AppHandle& app, std::string_view action) {
  if (const auto window = main_window(app)) (void)window->eval(menu_action_script(action));
}

void handle_menu_event(const fw::AppHandle& app, const fw::menu::MenuEvent& event) {
  for (const Command& command : kCommands) {
    if (command.id != event.id) continue;
    switch (command.effect) {
      case Effect::PageEvent:
        dispatch_menu_action(app, command.action);
        return;
      case Effect::Reload:
        reload(app);
        return;
      case Effect::Devtools:
        toggle_devtools(app);
        return;
      case Effect::WebSite:
        open_web_site(app);
        return;
    }
  }
}

}  // namespace pexo::shell
