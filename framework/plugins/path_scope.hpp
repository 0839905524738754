// The fs plug-in's path patterns: a folder variable ("$APPDATA") and a glob tail ("/**"), matched
// against absolute paths.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/acl/scope_lists.hpp"
#include "framework/core/error.hpp"
#include "glob/glob.hpp"

namespace pexo::fw::plugins {

// Folder variables and the absolute folders they stand for, without a
// trailing "/": {"$APPDATA", "/home/u/.local/share/com.example.app"}.
using FolderVariables = std::vector<std::pair<std::string, std::string>>;

// A pattern is a folder variable followed by a tail ("", "/**",
// "/cookies"), or a plain glob of the path flavour. The folder is compared
// byte for byte, as a case-sensitive file system compares names; only the
// tail is a glob (support/glob's path flavour: "*" within a component, "**"
// across them). A tail that begins with a separator must meet a "/" in the
// path, so that "$APPDATA/**" does not admit a sibling folder whose name
// merely starts with the same letters, or one joined to it by "\", which is
// an ordinary character of a name here.
class PathScope {
 public:
  // Fails for a value without a "path" text, an unknown variable or a tail
  // that does not compile.
  [[nodiscard]] static std::expected<PathScope, Error> create(const acl::ScopeLists& lists,
                                                              const FolderVariables& folders);

  // Whether `path` (absolute, normalised) is admitted: some allow pattern
  // matches it and no deny pattern does.
  [[nodiscard]] bool admits(std::string_view path) const;

 private:
  struct Entry {
    std::string folder;  // empty for a plain glob
    glob::Pattern tail;
    bool tail_starts_with_separator = false;
    [[nodiscard]] bool matches(std::string_view path) const;
  };
  [[nodiscard]] static std::expected<Entry, Error> entry(std::string_view text,
                                                         const FolderVariables& folders);

  std::vector<Entry> allow_;
  std::vector<Entry> deny_;
};

}  // namespace pexo::fw::plugins
