// Where the fs plug-in's commands may act: the "fs" scope lists over the application's folders,
// checked on the path as written and on the path the system will open.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "framework/acl/scope_lists.hpp"
#include "framework/core/app_paths.hpp"
#include "framework/core/error.hpp"
#include "framework/plugins/path_scope.hpp"

namespace pexo::fw::plugins {

// $APPCONFIG, $APPDATA, $APPLOCALDATA, $APPCACHE and $APPLOG for `paths`,
// each normalised; with `resolved`, each as resolve_path gives it (a home
// folder reached through a link then matches the paths resolved below it).
[[nodiscard]] FolderVariables app_folder_variables(const AppPaths& paths, bool resolved);

class FsScope {
 public:
  [[nodiscard]] static std::expected<FsScope, Error> create(const acl::ScopeLists& lists,
                                                            const AppPaths& paths);

  // The path to open for `path`: it must be absolute, admitted as written
  // (normalised, before anything on disk is looked at) and admitted again
  // once resolved (links and ".." as the system follows them). A refusal
  // names the path: "forbidden path: {path}".
  [[nodiscard]] std::expected<std::string, Error> check(std::string_view path) const;

 private:
  FsScope(PathScope written, PathScope resolved)
      : written_(std::move(written)), resolved_(std::move(resolved)) {}
  PathScope written_;
  PathScope resolved_;
};

}  // namespace pexo::fw::plugins
