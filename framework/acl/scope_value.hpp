// A scope value of the permission data: null, boolean, number, text, list or ordered map.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace pexo::fw::acl {

struct ScopeValue;
using ScopeList = std::vector<ScopeValue>;
using ScopeMap = std::map<std::string, ScopeValue, std::less<>>;

struct ScopeValue {
  std::variant<std::monostate, bool, double, std::string, ScopeList, ScopeMap> value;

  // The form every scope value of the manifest has: {key: text}, such as {"path": "$APPDATA"}.
  [[nodiscard]] static ScopeValue entry(std::string key, std::string text);

  // The text under `key` when this is a map holding a text there; empty otherwise.
  [[nodiscard]] std::string_view text_at(std::string_view key) const noexcept;

  friend bool operator==(const ScopeValue& a, const ScopeValue& b);
};

}  // namespace pexo::fw::acl
