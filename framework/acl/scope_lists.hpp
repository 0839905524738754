// Allow and deny lists of scope values, and the table of them kept per plug-in.
#pragma once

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

}  // namespace pexo::fw::acl
