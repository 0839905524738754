// Allow and deny lists of scope values, and the table of them kept per plug-in.
#pragma once

#include <string_view>
#include <vector>

#include "framework/acl/ordered_map.hpp"
#include "framework/acl/scope_value.hpp"

namespace pexo::fw::acl {

struct ScopeLists {
  std::vector<ScopeValue> allow;  // values that admit a target
  std::vector<ScopeValue> deny;   // values that exclude one, whatever allow admits

  friend bool operator==(const ScopeLists&, const ScopeLists&) = default;
};

// Per plug-in name; "__app-acl__" would stand for the program's own commands.
using GlobalScopeTable = OrderedMap<ScopeLists>;

// The lists a plug-in's commands get: two empty lists for a name without an
// entry, which is no error.
[[nodiscard]] inline const ScopeLists& scope_lists_for(const GlobalScopeTable& table,
                                                       std::string_view name) noexcept {
  static const ScopeLists none;
  const auto found = table.find(name);
  return found == table.end() ? none : found->second;
}

}  // namespace pexo::fw::acl
