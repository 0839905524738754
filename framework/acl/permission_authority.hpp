// The permission tables the script bridge consults for every call of a page.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "framework/acl/catalogue.hpp"
#include "framework/acl/ordered_map.hpp"
#include "framework/acl/scope_lists.hpp"
#include "framework/acl/scope_value.hpp"
#include "glob/glob.hpp"
#include "urlpattern/urlpattern.hpp"

namespace pexo::fw::acl {

// The origin a calling page must have for a grant to match.
struct LocalOrigin {
  friend bool operator==(const LocalOrigin&, const LocalOrigin&) = default;
};
struct RemoteOrigin {
  std::string text;                // the origin as written in the capability
  urlpattern::UrlPattern pattern;  // compiled with path, query and fragment "*"
};
using GrantOrigin = std::variant<LocalOrigin, RemoteOrigin>;

struct CommandGrant {
  GrantOrigin origin;
  std::vector<glob::Pattern> window_patterns;    // matched against the calling window's label
  std::vector<glob::Pattern> webview_patterns;   // matched against the calling webview's label
  std::optional<std::uint64_t> scope_reference;  // key into the command-scope table
};

// By command key: "plugin:NAME|COMMAND", or the bare name of an own command.
// No list is empty.
using GrantTable = OrderedMap<std::vector<CommandGrant>>;

// Built once when the manifest is built and never changed afterwards: call
// resolution hands out pointers into the grant tables on that promise.
struct PermissionAuthority {
  PermissionCatalogue catalogue;  // described, never consulted while the program runs
  GrantTable allowed;
  GrantTable denied;
  std::map<std::uint64_t, ScopeLists> command_scopes;
  GlobalScopeTable global_scopes;
  // When true, the program's own commands need grants from local pages too.
  bool app_command_flag = false;
};

}  // namespace pexo::fw::acl
