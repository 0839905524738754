// Reads the program's capability from its data form (capability.jsonc).
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "framework/acl/expansion.hpp"

namespace pexo::manifest {

[[nodiscard]] std::expected<fw::acl::Capability, std::string> read_capability(
    std::string_view jsonc_text);

}  // namespace pexo::manifest
