// The program's permission data as the generator reads it, loaded once per test binary.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "framework/acl/catalogue.hpp"
#include "framework/acl/expansion.hpp"

namespace pexo::acl_test {

// catalogue.jsonc and capability.jsonc from the source tree; a test fails at
// once when they do not read.
const fw::acl::PermissionCatalogue& catalogue();
const fw::acl::Capability& capability();

// The capability expanded through the catalogue for `platform`.
const fw::acl::ExpandedCapability& expanded(fw::acl::Platform platform);

// The keys of a map, in its order.
template <typename Map>
std::vector<std::string> keys(const Map& map) {
  std::vector<std::string> out;
  out.reserve(map.size());
  for (const auto& [key, value] : map) out.push_back(key);
  return out;
}

// The texts under `key` of a list of {key: text} scope values.
std::vector<std::string> texts_at(const std::vector<fw::acl::ScopeValue>& values,
                                  std::string_view key);

// "allow-" or "deny-" followed by the command with "_" turned into "-".
std::string permission_name(std::string_view prefix, std::string_view command);

}  // namespace pexo::acl_test
