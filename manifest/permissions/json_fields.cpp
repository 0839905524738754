/*
 * Checked readers over parsed JSON for the catalogue and capability readers. The field readers
 * return either a value or a message that starts with the location text the caller passes.
 * parse_jsonc accepts comments, only_keys, text and texts check shapes, and scope_value converts
 * any supported JSON value recursively into a ScopeValue.
 */
#include "manifest/permissions/json_fields.hpp"

#include <algorithm>
#include <utility>

namespace pexo::manifest::json_fields {

std::expected<Json, std::string> parse_jsonc(std::string_view text) {
  // Parsing without exceptions gives a discarded value on bad input, which is tested next.
  // Comments are skipped so that JSONC files parse.
  Json parsed = Json::parse(text, nullptr, /*allow_exceptions=*/false, /*ignore_comments=*/true);
  if (parsed.is_discarded()) return std::unexpected("not valid JSON");
  return parsed;
}

// Refuses a non-object, then stops at the first field not in known, so unexpected fields are
// errors rather than ignored.
std::expected<void, std::string> only_keys(const Json& object,
                                           std::initializer_list<std::string_view> known,
                                           std::string_view where) {
  if (!object.is_object()) return std::unexpected(std::string(where) + ": not an object");
  for (const auto& item : object.items()) {
    if (std::find(known.begin(), known.end(), item.key()) == known.end()) {
      return std::unexpected(std::string(where) + ": unknown field \"" + item.key() + "\"");
    }
  }
  return {};
}

std::expected<std::string, std::string> text(const Json& value, std::string_view where) {
  if (!value.is_string()) return std::unexpected(std::string(where) + ": not a text");
  return value.get<std::string>();
}

// An absent key gives an empty list, not an error, so optional list fields need no presence check.
// A present value that is not a list, or an element that is not a text, fails at location
// where.key.
std::expected<std::vector<std::string>, std::string> texts(const Json& object, std::string_view key,
                                                           std::string_view where) {
  std::vector<std::string> out;
  const auto found = object.find(key);
  if (found == object.end()) return out;
  const std::string here = std::string(where) + "." + std::string(key);
  if (!found->is_array()) return std::unexpected(here + ": not a list");
  out.reserve(found->size());
  for (const Json& element : *found) {
    auto value = text(element, here);
    if (!value) return std::unexpected(std::move(value.error()));
    out.push_back(std::move(*value));
  }
  return out;
}

std::expected<fw::acl::ScopeValue, std::string> scope_value(const Json& value,
                                                            std::string_view where) {
  using fw::acl::ScopeValue;
  // Every number becomes a double, so integers above 2^53 can lose precision. Arrays and objects
  // convert element by element with the same location, and the first failure is passed up
  // unchanged.
  switch (value.type()) {
    case Json::value_t::null:
      return ScopeValue{};
    case Json::value_t::boolean:
      return ScopeValue{value.get<bool>()};
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
      return ScopeValue{value.get<double>()};
    case Json::value_t::string:
      return ScopeValue{value.get<std::string>()};
    case Json::value_t::array: {
      fw::acl::ScopeList list;
      list.reserve(value.size());
      for (const Json& element : value) {
        auto converted = scope_value(element, where);
        if (!converted) return converted;
        list.push_back(std::move(*converted));
      }
      return ScopeValue{std::move(list)};
    }
    case Json::value_t::object: {
      fw::acl::ScopeMap map;
      for (const auto& item : value.items()) {
        auto converted = scope_value(item.value(), where);
        if (!converted) return converted;
        map.emplace(item.key(), std::move(*converted));
      }
      return ScopeValue{std::move(map)};
    }
    default:
      return std::unexpected(std::string(where) + ": not a scope value");
  }
}

}  // namespace pexo::manifest::json_fields
