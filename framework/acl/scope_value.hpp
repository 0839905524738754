// A scope value of the permission data: null, boolean, number, text, list or ordered map.
#pragma once

#include <map>
#include <string>
#include <variant>
#include <vector>

namespace pexo::fw::acl {

struct ScopeValue;
using ScopeList = std::vector<ScopeValue>;
using ScopeMap = std::map<std::string, ScopeValue, std::less<>>;

struct ScopeValue {
  std::variant<std::monostate, bool, double, std::string, ScopeList, ScopeMap> value;
};

}  // namespace pexo::fw::acl
