// The "dialog" plug-in: native file and message dialogs.
#pragma once

#include <string_view>

#include "framework/core/plugin.hpp"

namespace pexo::fw::plugins {

// Registered under "dialog". Its commands and native operations are not served yet:
// every page command is left unhandled.
class DialogPlugin final : public Plugin {
 public:
  static constexpr std::string_view plugin_name = "dialog";
  [[nodiscard]] std::string_view name() const override { return plugin_name; }
};

}  // namespace pexo::fw::plugins
