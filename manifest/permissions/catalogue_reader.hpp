// Reads the permission catalogue from its compact data form (catalogue.jsonc).
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "framework/acl/catalogue.hpp"

namespace pexo::manifest {

// The whole catalogue with every derived permission and folder group spelled
// out, or a description of what is wrong with the data. Every group member is
// checked to name something that exists.
[[nodiscard]] std::expected<fw::acl::PermissionCatalogue, std::string> read_catalogue(
    std::string_view jsonc_text);

}  // namespace pexo::manifest
