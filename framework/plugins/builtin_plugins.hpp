// The framework's own plug-ins behind the "plugin:app|…", "plugin:window|…", "plugin:webview|…"
// and other core command keys, so that the bridge's routing finds them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "framework/core/builder.hpp"
#include "framework/core/plugin.hpp"

namespace pexo::fw::plugins {

// The version of this framework, answered to the page's "toolkit_version" query.
inline constexpr std::string_view framework_version = "0.1.0";

// "app": the queries "name" (the package identity's name), "identifier",
// "version" (the package version) and "toolkit_version".
class AppPlugin final : public Plugin {
 public:
  [[nodiscard]] std::string_view name() const override { return "app"; }
  bool handle(PluginCall& call) override;
};

// "window": "internal_toggle_maximize" on the calling window. Its page
// script is the drag-region script.
class WindowPlugin final : public Plugin {
 public:
  [[nodiscard]] std::string_view name() const override { return "window"; }
  [[nodiscard]] std::optional<std::string_view> page_script() const override;
  bool handle(PluginCall& call) override;
};

// "webview": "internal_toggle_devtools" on the calling webview.
class WebviewPlugin final : public Plugin {
 public:
  [[nodiscard]] std::string_view name() const override { return "webview"; }
  bool handle(PluginCall& call) override;
};

// A core plug-in whose commands this framework does not serve: each is
// answered "Command {} not found" ("event", "image", "menu", "path",
// "resources", "tray").
class UnservedPlugin final : public Plugin {
 public:
  explicit UnservedPlugin(std::string name) : name_(std::move(name)) {}
  [[nodiscard]] std::string_view name() const override { return name_; }

 private:
  std::string name_;
};

// Adds the built-in plug-ins: app, window, webview and the unserved ones.
void add_builtin_plugins(Builder& builder);

}  // namespace pexo::fw::plugins
