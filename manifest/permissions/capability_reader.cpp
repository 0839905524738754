/*
 * Parses capability JSONC into a Capability with comments allowed, and refuses any top-level field
 * outside the six known names. Five fields are copied as lists of texts, and local is read as a
 * boolean. Every error comes back as text that starts with the capability location.
 */
#include "manifest/permissions/capability_reader.hpp"

#include <utility>

#include "manifest/permissions/json_fields.hpp"

namespace pexo::manifest {

std::expected<fw::acl::Capability, std::string> read_capability(std::string_view jsonc_text) {
  auto data = json_fields::parse_jsonc(jsonc_text);
  if (!data) return std::unexpected("capability: " + data.error());
  const std::string where = "capability";
  if (auto known = json_fields::only_keys(
          *data, {"windows", "webviews", "local", "remote", "permissions", "commands"}, where);
      !known) {
    return std::unexpected(std::move(known.error()));
  }
  fw::acl::Capability capability;
  for (const auto& [key, target] :
       {std::pair{"windows", &capability.windows}, std::pair{"webviews", &capability.webviews},
        std::pair{"remote", &capability.remote_origins},
        std::pair{"permissions", &capability.permissions},
        std::pair{"commands", &capability.commands}}) {
    // texts returns an empty list for an absent field, so a missing list sets its target to empty
    // rather than leaving it untouched.
    auto listed = json_fields::texts(*data, key, where);
    if (!listed) return std::unexpected(std::move(listed.error()));
    *target = std::move(*listed);
  }
  // An absent local leaves whatever value Capability gives it by default.
  if (const auto local = data->find("local"); local != data->end()) {
    if (!local->is_boolean()) return std::unexpected(where + ".local: not a boolean");
    capability.local = local->get<bool>();
  }
  return capability;
}

}  // namespace pexo::manifest
