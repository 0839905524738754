// The "opener" plug-in: opening an address or a path with the system's default handler.
#pragma once

#include <string_view>

#include "framework/core/plugin.hpp"

namespace pexo::fw::plugins {

// Registered under "opener". Its commands and native operations are not served yet:
// every page command is left unhandled.
class OpenerPlugin final : public Plugin {
 public:
  static constexpr std::string_view plugin_name = "opener";
  [[nodiscard]] std::string_view name() const override { return plugin_name; }
};

}  // namespace pexo::fw::plugins
