// The permission tables the script bridge consults for every call of a page.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "framework/acl/scope_value.hpp"
#include "glob/glob.hpp"
#include "urlpattern/urlpattern.hpp"

namespace pexo::fw::acl {

// Ordered maps compare their keys byte by byte, a prefix first: std::less on
// std::string does exactly that.
template <typename T>
using OrderedMap = std::map<std::string, T, std::less<>>;

// The origin a calling page must have for a grant to match.
struct LocalOrigin {};
struct RemoteOrigin {
  std::string text;                  // the origin as written in the capability
  urlpattern::UrlPattern pattern;    // compiled with path, query and fragment "*"
};
using GrantOrigin = std::variant<LocalOrigin, RemoteOrigin>;

struct CommandGrant {
  GrantOrigin origin;
  std::vector<glob::Pattern> window_patterns;
  std::vector<glob::Pattern> webview_patterns;
  std::optional<std::uint64_t> scope_reference;
};

using GrantTable = OrderedMap<std::vector<CommandGrant>>;

struct ScopeLists {
  std::vector<ScopeValue> allow;
  std::vector<ScopeValue> deny;
};

using GlobalScopeTable = OrderedMap<ScopeLists>;

struct PermissionAuthority {
  // The catalogue is added by the permission-catalogue work; see catalogue.hpp.
  GrantTable allowed;
  GrantTable denied;
  std::map<std::uint64_t, ScopeLists> command_scopes;
  GlobalScopeTable global_scopes;
  bool app_command_flag = false;
};

}  // namespace pexo::fw::acl
