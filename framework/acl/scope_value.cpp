/*
 * entry wraps one key and text into a one-entry map, and text_at reads it back. text_at gives an
 * empty view for a non-map, a missing key or a non-text value, so empty text and absence look the
 * same. Equality needs the same kind and content.
 */
#include "framework/acl/scope_value.hpp"

namespace pexo::fw::acl {

ScopeValue ScopeValue::entry(std::string key, std::string text) {
  ScopeMap map;
  map.emplace(std::move(key), ScopeValue{std::move(text)});
  return ScopeValue{std::move(map)};
}

std::string_view ScopeValue::text_at(std::string_view key) const noexcept {
  const auto* map = std::get_if<ScopeMap>(&value);
  if (map == nullptr) return {};
  const auto found = map->find(key);
  if (found == map->end()) return {};
  const auto* text = std::get_if<std::string>(&found->second.value);
  return text == nullptr ? std::string_view{} : std::string_view{*text};
}

bool operator==(const ScopeValue& a, const ScopeValue& b) {
  return a.value == b.value;
}

}  // namespace pexo::fw::acl
