// The catalogue of every permission a capability could grant, by plug-in and
// built-in command group, with the groups that bundle them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/acl/ordered_map.hpp"
#include "framework/acl/scope_value.hpp"

namespace pexo::fw::acl {

// The operating systems a permission can be limited to.
enum class Platform : std::uint8_t { Linux, Windows, MacOs, Ios, Android };

// "linux", "windows", "macos", "ios", "android".
[[nodiscard]] std::string_view platform_name(Platform platform) noexcept;
[[nodiscard]] std::optional<Platform> platform_from_name(std::string_view name) noexcept;

// One permission. Absent lists differ from empty ones: an absent platform list
// means every platform, an absent scope list adds nothing and says so.
struct PermissionEntry {
  std::string identifier;
  std::optional<std::string> description;
  std::vector<std::string> allowed_commands;
  std::vector<std::string> denied_commands;
  std::optional<std::vector<ScopeValue>> scope_allow;
  std::optional<std::vector<ScopeValue>> scope_deny;
  std::optional<std::vector<Platform>> platforms;
  std::optional<std::uint64_t> version;

  friend bool operator==(const PermissionEntry&, const PermissionEntry&) = default;
};

// A named set of references: "x" names a permission or group of the same entry,
// "key:x" one of the entry "key" (split at the last ":"); "default" names the
// entry's default group.
struct PermissionGroup {
  std::string identifier;
  std::string description;
  std::vector<std::string> members;

  friend bool operator==(const PermissionGroup&, const PermissionGroup&) = default;
};

// One catalogue entry: a plug-in, or a built-in command group "core:NAME".
struct PluginPermissions {
  std::optional<PermissionGroup> default_group;  // held here only, never in groups
  OrderedMap<PermissionEntry> permissions;
  OrderedMap<PermissionGroup> groups;
  std::optional<ScopeValue> global_scope_schema;  // a JSON value; nothing reads it

  friend bool operator==(const PluginPermissions&, const PluginPermissions&) = default;
};

using PermissionCatalogue = OrderedMap<PluginPermissions>;

// The prefix that marks an entry as one of the framework's built-in command groups.
inline constexpr std::string_view kCoreEntryPrefix = "core:";

// The identifier under which every entry's default group is referenced.
inline constexpr std::string_view kDefaultGroupIdentifier = "default";

}  // namespace pexo::fw::acl
