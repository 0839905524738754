// The "fs" plug-in: file-system access for the page, within its scopes.
#pragma once

#include <string_view>

#include "framework/core/plugin.hpp"

namespace pexo::fw::plugins {

// Registered under "fs". Its commands and native operations are not served yet:
// every page command is left unhandled.
class FsPlugin final : public Plugin {
 public:
  static constexpr std::string_view plugin_name = "fs";
  [[nodiscard]] std::string_view name() const override { return plugin_name; }
};

}  // namespace pexo::fw::plugins
