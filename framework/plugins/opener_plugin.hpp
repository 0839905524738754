// The "opener" plug-in: opening an address or a path with the system's default handler.
#pragma once

#include <expected>
#include <functional>
#include <string_view>

#include "framework/core/error.hpp"
#include "framework/core/plugin.hpp"

namespace pexo::fw::plugins {

// Hands an address to a handler; fails with the handler's own text.
using UrlLauncher = std::function<std::expected<void, Error>(std::string_view url)>;

// The system's default handler for the address's scheme, through GIO; never a
// shell command line. Any thread.
[[nodiscard]] std::expected<void, Error> launch_default_for_url(std::string_view url);

// Registered under "opener". Its page commands are not served yet: every one
// is left unhandled.
class OpenerPlugin final : public Plugin {
 public:
  static constexpr std::string_view plugin_name = "opener";

  OpenerPlugin() : launch_(&launch_default_for_url) {}
  // Tests hand in a launcher that records instead of opening.
  explicit OpenerPlugin(UrlLauncher launch) : launch_(std::move(launch)) {}

  [[nodiscard]] std::string_view name() const override { return plugin_name; }

  // Opens `url` as it stands with the system's default handler, no program named.
  [[nodiscard]] std::expected<void, Error> open_url(std::string_view url) const {
    return launch_(url);
  }

 private:
  UrlLauncher launch_;
};

}  // namespace pexo::fw::plugins
