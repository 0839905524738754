/*
 * Computes the application's per-user folders. xdg_folder accepts an environment value only when
 * it is an absolute path, home_folder falls back from HOME to the account entry, and
 * is_folder_name checks the identifier; app_paths joins a base for each folder with the
 * identifier.
 */
#include "framework/core/app_paths.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace pexo::fw {
namespace {

// An XDG variable counts only when set to an absolute path (XDG Base Directory
// Specification: relative values are invalid and ignored).
std::optional<std::filesystem::path> xdg_folder(const EnvironmentLookup& environment,
                                                std::string_view name) {
  auto value = environment(name);
  if (!value || value->empty() || !value->starts_with('/')) return std::nullopt;
  return std::filesystem::path(*value);
}

std::optional<std::filesystem::path> home_folder(const EnvironmentLookup& environment) {
  // HOME counts only when absolute; an unset, empty or relative HOME falls through to the account
  // entry.
  if (auto home = environment("HOME"); home && home->starts_with('/')) {
    return std::filesystem::path(*home);
  }
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when it reports no limit, so a fixed buffer size is used then.
  if (size <= 0) size = 16384;
  std::vector<char> buffer(static_cast<std::size_t>(size));
  passwd entry{};
  passwd* found = nullptr;
  // Success needs both a zero return and a found entry; a user with no entry gives zero with found
  // left null.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr && found->pw_dir[0] == '/') {
    return std::filesystem::path(found->pw_dir);
  }
  return std::nullopt;
}

bool is_folder_name(std::string_view name) {
  // The two-character view holds a slash and a NUL, so either one rejects the name:
  // "com.example.app" passes, "a/b" fails.
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

}  // namespace

std::optional<std::string> process_environment(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::expected<AppPaths, Error> app_paths(std::string_view identifier,
                                         const EnvironmentLookup& environment) {
  // The identifier becomes one folder name under each base; anything else
  // would let it point outside them.
  if (!is_folder_name(identifier)) {
    return std::unexpected(
        Error{"the identifier `" + std::string(identifier) + "` is no plain folder name"});
  }
  auto config_home = xdg_folder(environment, "XDG_CONFIG_HOME");
  auto data_home = xdg_folder(environment, "XDG_DATA_HOME");
  auto cache_home = xdg_folder(environment, "XDG_CACHE_HOME");
  // The home folder is looked up only when some variable is missing: with only XDG_DATA_HOME=/x
  // set, data is /x/<identifier> and config comes from home/.config.
  if (!config_home || !data_home || !cache_home) {
    const auto home = home_folder(environment);
    if (!home) return std::unexpected(Error{"no home folder is known for this user"});
    if (!config_home) config_home = *home / ".config";
    if (!data_home) data_home = *home / ".local" / "share";
    if (!cache_home) cache_home = *home / ".cache";
  }
  AppPaths paths;
  paths.config = *config_home / identifier;
  paths.data = *data_home / identifier;
  paths.local_data = paths.data;
  paths.cache = *cache_home / identifier;
  paths.log = paths.data / "logs";
  return paths;
}

}  // namespace pexo::fw
