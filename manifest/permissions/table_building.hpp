// The small steps the generated permission tables are built from; used only
// by the generated fill_permission_authority.
#pragma once

#include <initializer_list>
#include <source_location>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/acl/catalogue.hpp"
#include "framework/acl/permission_authority.hpp"

namespace pexo::manifest::permission_building {

[[nodiscard]] fw::acl::PermissionGroup group(std::string_view identifier,
                                             std::string_view description,
                                             std::initializer_list<std::string_view> members);

// Inserts at the end of `groups`: the generator writes identifiers in key order.
void put_group(fw::acl::OrderedMap<fw::acl::PermissionGroup>& groups, std::string_view identifier,
               std::string_view description, std::initializer_list<std::string_view> members);

// Inserts a permission with its two command lists at the end of `permissions`
// and returns it, so that the optional fields can be set.
fw::acl::PermissionEntry& put(fw::acl::OrderedMap<fw::acl::PermissionEntry>& permissions,
                              std::string_view identifier,
                              std::initializer_list<std::string_view> allowed,
                              std::initializer_list<std::string_view> denied);

// [{key: text}, ...] for each text in order.
[[nodiscard]] std::vector<fw::acl::ScopeValue> entries(
    std::string_view key, std::initializer_list<std::string_view> texts);

[[nodiscard]] fw::acl::ScopeValue scope_map(
    std::initializer_list<std::pair<std::string_view, fw::acl::ScopeValue>> items);

// A window or webview label pattern; one that does not compile is fatal.
[[nodiscard]] glob::Pattern label_pattern(
    std::string_view text, std::source_location where = std::source_location::current());

// A remote origin with its URL pattern; one that does not compile is fatal.
[[nodiscard]] fw::acl::RemoteOrigin remote_origin(
    std::string_view text, std::source_location where = std::source_location::current());

[[nodiscard]] fw::acl::CommandGrant grant(fw::acl::GrantOrigin origin,
                                          std::initializer_list<const glob::Pattern*> windows,
                                          std::initializer_list<const glob::Pattern*> webviews);

// Inserts a key at the end of `table` with copies of `grants`, in order.
void put_grants(fw::acl::GrantTable& table, std::string_view key,
                std::initializer_list<const fw::acl::CommandGrant*> grants);

}  // namespace pexo::manifest::permission_building
