// The application's per-user folders, named after its identifier (XDG base directories).
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "framework/core/error.hpp"

namespace pexo::fw {

struct AppPaths {
  std::filesystem::path config;      // $APPCONFIG: XDG config home / identifier
  std::filesystem::path data;        // $APPDATA: XDG data home / identifier
  std::filesystem::path local_data;  // $APPLOCALDATA: the same folder as $APPDATA on Linux
  std::filesystem::path cache;       // $APPCACHE: XDG cache home / identifier
  std::filesystem::path log;         // $APPLOG: $APPDATA / logs
};

// Reads one environment variable; none when unset.
using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view name)>;

// The process environment (getenv).
[[nodiscard]] std::optional<std::string> process_environment(std::string_view name);

// The folders for `identifier`. XDG_CONFIG_HOME, XDG_DATA_HOME and XDG_CACHE_HOME
// count only when absolute; otherwise HOME (or the account's home folder when
// HOME is unset or empty) with .config, .local/share and .cache. Nothing is created.
// Fails for an identifier that is not one plain folder name, or without any home.
[[nodiscard]] std::expected<AppPaths, Error> app_paths(
    std::string_view identifier, const EnvironmentLookup& environment = process_environment);

}  // namespace pexo::fw
