// Expands a capability through the permission catalogue into grant and scope
// tables, for one target platform. Runs when the program is built.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/acl/catalogue.hpp"
#include "framework/acl/ordered_map.hpp"
#include "framework/acl/scope_lists.hpp"

namespace pexo::fw::acl {

// One set of grants: the windows, webviews and origins a capability speaks for,
// the catalogue permissions it names and the program's own commands it grants.
struct Capability {
  std::vector<std::string> windows;         // glob patterns over window labels
  std::vector<std::string> webviews;        // glob patterns over webview labels
  bool local = false;                       // the program's local origin
  std::vector<std::string> remote_origins;  // origin texts, granted in this order after local
  std::vector<std::string> permissions;     // references "entry:identifier"
  std::vector<std::string> commands;        // own commands, granted under their bare names
};

// A grant in text form: what the program later compiles into a CommandGrant.
struct GrantSpec {
  std::optional<std::string> remote_origin;  // none: the local origin
  std::vector<std::string> windows;
  std::vector<std::string> webviews;

  friend bool operator==(const GrantSpec&, const GrantSpec&) = default;
};

using GrantSpecTable = OrderedMap<std::vector<GrantSpec>>;

struct ExpandedCapability {
  GrantSpecTable allowed;
  GrantSpecTable denied;
  GlobalScopeTable global_scopes;

  friend bool operator==(const ExpandedCapability&, const ExpandedCapability&) = default;
};

// A permission met by the depth-first walk of a reference, with the key of the
// entry that holds it. Points into the catalogue it was reached in.
struct ReachedPermission {
  std::string_view entry_key;
  const PermissionEntry* permission = nullptr;
};

// The permissions that a reference "entry:identifier" reaches and that apply on
// `platform`, in walk order, duplicates kept. Groups are expanded in member
// order; "default" names the entry's default group.
[[nodiscard]] std::expected<std::vector<ReachedPermission>, std::string> reach(
    const PermissionCatalogue& catalogue, std::string_view reference, Platform platform);

// The tables the capability resolves to: every allowed or denied command as
// grants under its command key, every scope value appended to the global
// scope lists of its entry, nothing merged. Own commands follow the references.
[[nodiscard]] std::expected<ExpandedCapability, std::string> expand(
    const Capability& capability, const PermissionCatalogue& catalogue, Platform platform);

// "plugin:" + plug-in name + "|" + command; a built-in group "core:app" is named "app".
[[nodiscard]] std::string command_key(std::string_view entry_key, std::string_view command);

}  // namespace pexo::fw::acl
