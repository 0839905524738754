/*
 * Decides whether an fs path may be used, checking it twice against the same scope lists. create
 * compiles one PathScope whose folder variables are plain normalised paths and one whose variables
 * are resolved through links. check first tests the normalised text against the first scope. It
 * then resolves the path and tests the result against the second, returning that resolved path for
 * opening.
 */
#include "framework/plugins/fs_scope.hpp"

#include "framework/plugins/path_resolution.hpp"

namespace pexo::fw::plugins {
namespace {

Error forbidden(std::string_view path) {
  return Error{"forbidden path: " + std::string(path)};
}

}  // namespace

FolderVariables app_folder_variables(const AppPaths& paths, bool resolved) {
  const std::pair<const char*, const std::filesystem::path*> folders[] = {
      {"$APPCONFIG", &paths.config},
      {"$APPDATA", &paths.data},
      {"$APPLOCALDATA", &paths.local_data},
      {"$APPCACHE", &paths.cache},
      {"$APPLOG", &paths.log},
  };
  FolderVariables variables;
  for (const auto& [name, folder] : folders) {
    auto normal = normal_absolute(folder->string());
    // A folder that cannot be normalised keeps its raw text; one that cannot be resolved keeps its
    // normalised text.
    std::string value = normal ? *normal : folder->string();
    if (resolved && normal) {
      if (auto real = resolve_path(*normal)) value = *real;
    }
    variables.emplace_back(name, std::move(value));
  }
  return variables;
}

std::expected<FsScope, Error> FsScope::create(const acl::ScopeLists& lists, const AppPaths& paths) {
  // Same lists both times; only the values substituted for the folder variables differ.
  auto written = PathScope::create(lists, app_folder_variables(paths, false));
  if (!written) return std::unexpected(std::move(written.error()));
  auto resolved = PathScope::create(lists, app_folder_variables(paths, true));
  if (!resolved) return std::unexpected(std::move(resolved.error()));
  return FsScope(std::move(*written), std::move(*resolved));
}

std::expected<std::string, Error> FsScope::check(std::string_view path) const {
  auto normal = normal_absolute(path);
  if (!normal) return std::unexpected(std::move(normal.error()));
  // Refused on text alone, before anything on disk is consulted.
  if (!written_.admits(*normal)) return std::unexpected(forbidden(path));
  // Resolved from the path as written: ".." after a link means what the
  // system makes of it, not what the text suggests.
  auto resolved = resolve_path(path);
  if (!resolved) return std::unexpected(std::move(resolved.error()));
  if (!resolved_.admits(*resolved)) return std::unexpected(forbidden(path));
  return resolved;
}

}  // namespace pexo::fw::plugins
