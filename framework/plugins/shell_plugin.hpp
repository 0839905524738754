// The "shell" plug-in: opening addresses and running programs for the page.
#pragma once

#include <string_view>

#include "framework/core/plugin.hpp"

namespace pexo::fw::plugins {

// Registered under "shell". Its commands and native operations are not served yet:
// every page command is left unhandled.
class ShellPlugin final : public Plugin {
 public:
  static constexpr std::string_view plugin_name = "shell";
  [[nodiscard]] std::string_view name() const override { return plugin_name; }
};

}  // namespace pexo::fw::plugins
