/*
 * Turns a capability into the allowed and denied grant tables and the per-entry scope lists for
 * one platform. expand builds a single grant list from the capability's origins and labels, then
 * resolves each permission reference through reach. reach runs a Walker that expands groups
 * depth-first through the catalogue and collects the permissions that apply on the platform. Each
 * reached permission's commands get the whole grant list under their command key. The first error
 * stops everything and is returned as text.
 */
#include "framework/acl/expansion.hpp"

#include <algorithm>
#include <utility>

namespace pexo::fw::acl {
namespace {

std::string quoted(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  out += text;
  out += '"';
  return out;
}

// Splits at the last ":"; a member without one belongs to the entry of its group.
std::pair<std::string_view, std::string_view> split_reference(std::string_view reference,
                                                              std::string_view own_entry) {
  // Splitting at the last colon lets entry keys hold colons: "core:app:allow-version" gives entry
  // "core:app" and identifier "allow-version".
  const auto colon = reference.rfind(':');
  if (colon == std::string_view::npos) return {own_entry, reference};
  return {reference.substr(0, colon), reference.substr(colon + 1)};
}

class Walker {
 public:
  Walker(const PermissionCatalogue& catalogue, Platform platform,
         std::vector<ReachedPermission>& out)
      : catalogue_(catalogue), platform_(platform), out_(out) {}

  // The identifier is tried as "default", then as a group, then as a permission. A group and a
  // permission sharing a name resolve to the group, and "default" never reaches a permission of
  // that name.
  std::expected<void, std::string> walk(std::string_view entry_key, std::string_view identifier) {
    const auto entry = catalogue_.find(entry_key);
    if (entry == catalogue_.end()) {
      return std::unexpected("unknown catalogue entry " + quoted(entry_key));
    }
    const PluginPermissions& plugin = entry->second;
    const PermissionGroup* group = nullptr;
    if (identifier == kDefaultGroupIdentifier) {
      if (!plugin.default_group) {
        return std::unexpected("entry " + quoted(entry_key) + " has no default group");
      }
      group = &*plugin.default_group;
    } else if (const auto found = plugin.groups.find(identifier); found != plugin.groups.end()) {
      group = &found->second;
    } else if (const auto permission = plugin.permissions.find(identifier);
               permission != plugin.permissions.end()) {
      add(entry->first, permission->second);
      return {};
    } else {
      return std::unexpected("entry " + quoted(entry_key) + " has no permission or group " +
                             quoted(identifier));
    }

    // A group that holds itself, directly or further down, would never end.
    const std::pair<std::string_view, std::string_view> here{entry->first, identifier};
    // open_ holds only the chain of groups now being expanded. A group reached again through a
    // sibling branch is expanded again, and its permissions are reported twice; only a group
    // inside its own chain is an error.
    if (std::find(open_.begin(), open_.end(), here) != open_.end()) {
      return std::unexpected("group " + quoted(identifier) + " of entry " + quoted(entry_key) +
                             " contains itself");
    }
    open_.push_back(here);
    for (const std::string& member : group->members) {
      const auto [member_entry, member_identifier] = split_reference(member, entry->first);
      if (auto walked = walk(member_entry, member_identifier); !walked) return walked;
    }
    open_.pop_back();
    return {};
  }

 private:
  // An absent platform list admits every platform. A present list admits only the platforms it
  // names, so an empty list drops the permission everywhere.
  void add(std::string_view entry_key, const PermissionEntry& permission) {
    if (permission.platforms &&
        std::find(permission.platforms->begin(), permission.platforms->end(), platform_) ==
            permission.platforms->end()) {
      return;
    }
    // The pointer refers into the catalogue, so the result is valid only while that catalogue
    // lives unchanged.
    out_.push_back({entry_key, &permission});
  }

  const PermissionCatalogue& catalogue_;
  Platform platform_;
  std::vector<ReachedPermission>& out_;
  std::vector<std::pair<std::string_view, std::string_view>> open_;  // groups being expanded
};

// operator[] creates the key with an empty list on first use. Later calls append, so a command
// reached twice carries the grant list twice.
void append(GrantSpecTable& table, std::string key, const std::vector<GrantSpec>& grants) {
  auto& list = table[std::move(key)];
  list.insert(list.end(), grants.begin(), grants.end());
}

}  // namespace

std::string command_key(std::string_view entry_key, std::string_view command) {
  // "core:app" with "version" gives "plugin:app|version", and "fs" with "read" gives
  // "plugin:fs|read". The 7 reserved is the length of "plugin:".
  if (entry_key.starts_with(kCoreEntryPrefix)) entry_key.remove_prefix(kCoreEntryPrefix.size());
  std::string key;
  key.reserve(7 + entry_key.size() + 1 + command.size());
  key += "plugin:";
  key += entry_key;
  key += '|';
  key += command;
  return key;
}

std::expected<std::vector<ReachedPermission>, std::string> reach(
    const PermissionCatalogue& catalogue, std::string_view reference, Platform platform) {
  // Only the top-level reference must name its entry. Group members without a colon fall back to
  // their group's entry.
  const auto colon = reference.rfind(':');
  if (colon == std::string_view::npos) {
    return std::unexpected("reference " + quoted(reference) + " names no catalogue entry");
  }
  std::vector<ReachedPermission> reached;
  Walker walker(catalogue, platform, reached);
  if (auto walked = walker.walk(reference.substr(0, colon), reference.substr(colon + 1)); !walked) {
    return std::unexpected(std::move(walked.error()));
  }
  return reached;
}

std::expected<ExpandedCapability, std::string> expand(const Capability& capability,
                                                      const PermissionCatalogue& catalogue,
                                                      Platform platform) {
  // Every command the capability reaches gets the same grants: local first,
  // then the remote origins in their order.
  std::vector<GrantSpec> grants;
  // With local set and two remote origins there are three specs, local first, and each carries the
  // same window and webview patterns.
  if (capability.local) grants.push_back({std::nullopt, capability.windows, capability.webviews});
  for (const std::string& origin : capability.remote_origins) {
    grants.push_back({origin, capability.windows, capability.webviews});
  }
  if (grants.empty()) return std::unexpected("the capability names no origin");
  if (capability.windows.empty() && capability.webviews.empty()) {
    return std::unexpected("the capability names no window or webview");
  }

  ExpandedCapability tables;
  for (const std::string& reference : capability.permissions) {
    auto reached = reach(catalogue, reference, platform);
    if (!reached) return std::unexpected(std::move(reached.error()));
    for (const auto& [entry_key, permission] : *reached) {
      for (const std::string& command : permission->allowed_commands) {
        append(tables.allowed, command_key(entry_key, command), grants);
      }
      for (const std::string& command : permission->denied_commands) {
        append(tables.denied, command_key(entry_key, command), grants);
      }
      // Scopes are keyed by the full entry key, "core:app" included. A list that is present but
      // empty still creates that entry with empty lists.
      if (permission->scope_allow || permission->scope_deny) {
        ScopeLists& lists = tables.global_scopes[std::string(entry_key)];
        if (permission->scope_allow) {
          lists.allow.insert(lists.allow.end(), permission->scope_allow->begin(),
                             permission->scope_allow->end());
        }
        if (permission->scope_deny) {
          lists.deny.insert(lists.deny.end(), permission->scope_deny->begin(),
                            permission->scope_deny->end());
        }
      }
    }
  }

  for (const std::string& command : capability.commands) {
    // A name with the plug-in prefix would be routed to a plug-in, not to the program.
    if (command.empty() || command.starts_with("plugin:")) {
      return std::unexpected("own command " + quoted(command) + " is not a bare command name");
    }
    append(tables.allowed, command, grants);
  }
  return tables;
}

}  // namespace pexo::fw::acl
