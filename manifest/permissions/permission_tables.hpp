// The program's permission tables, generated when it is built: the catalogue,
// the grants of its capability and the global scopes.
#pragma once

#include "framework/acl/catalogue.hpp"
#include "framework/acl/permission_authority.hpp"

namespace pexo::manifest {

// Fills the catalogue (its 14 entries), the allowed and denied tables (in key
// order, every window pattern and remote origin compiled; the capability
// denies nothing) and the global scopes. A pattern that does not compile is a
// fatal error. The command-scope table and the app-command flag stay as they
// are: empty and false.
void fill_permission_authority(fw::acl::PermissionAuthority& authority);

// The platform the tables were expanded for: the one the program is built for.
[[nodiscard]] fw::acl::Platform permission_tables_platform() noexcept;

}  // namespace pexo::manifest
