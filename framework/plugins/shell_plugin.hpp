// The "shell" plug-in: opening web, mail and telephone addresses for the page.
#pragma once

#include <optional>
#include <string_view>

#include "framework/core/plugin.hpp"
#include "framework/plugins/opener_plugin.hpp"
#include "regex/regex.hpp"

namespace pexo::fw::plugins {

// Registered under "shell". Page command "open" ({"path"}) opens the address
// with the system's default handler when it matches the built-in pattern
// ^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+ ; running or naming programs is
// not offered. Its page script sends clicks on "_blank" links to "open".
class ShellPlugin final : public Plugin {
 public:
  static constexpr std::string_view plugin_name = "shell";
  static constexpr std::string_view open_pattern = R"(^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+)";

  ShellPlugin() : ShellPlugin(&launch_default_for_url) {}
  // Tests hand in a launcher that records instead of opening.
  explicit ShellPlugin(UrlLauncher launch);

  [[nodiscard]] std::string_view name() const override { return plugin_name; }
  [[nodiscard]] std::optional<std::string_view> page_script() const override;
  bool handle(PluginCall& call) override;

 private:
  UrlLauncher launch_;
  std::optional<regex::Regex> open_check_;
};

}  // namespace pexo::fw::plugins
