// Writes the C++ source that builds the permission authority: the catalogue,
// the grant tables and the global scopes, as straight-line construction code.
#pragma once

#include <string>
#include <string_view>

#include "framework/acl/catalogue.hpp"
#include "framework/acl/expansion.hpp"

namespace pexo::manifest {

// The source of fill_permission_authority for tables expanded for `platform`.
// The catalogue entries, permissions, groups and table keys are written in key
// order, so every map insertion lands at the end of its map.
[[nodiscard]] std::string permission_tables_source(const fw::acl::PermissionCatalogue& catalogue,
                                                   const fw::acl::ExpandedCapability& tables,
                                                   fw::acl::Platform platform);

// text as a C++ string literal, every byte outside printable ASCII escaped.
[[nodiscard]] std::string cpp_literal(std::string_view text);

}  // namespace pexo::manifest
