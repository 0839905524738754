// Checked access to the fields of the permission data files, without exceptions.
#pragma once

#include <expected>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "framework/acl/scope_value.hpp"

namespace pexo::manifest::json_fields {

using Json = nlohmann::json;

// Parses text that may hold // and /* */ comments.
[[nodiscard]] std::expected<Json, std::string> parse_jsonc(std::string_view text);

// Fails when `object` holds a key outside `known`: a misspelt key would
// otherwise be ignored silently.
[[nodiscard]] std::expected<void, std::string> only_keys(
    const Json& object, std::initializer_list<std::string_view> known, std::string_view where);

[[nodiscard]] std::expected<std::string, std::string> text(const Json& value,
                                                           std::string_view where);

// A list of texts; an absent field gives an empty list.
[[nodiscard]] std::expected<std::vector<std::string>, std::string> texts(const Json& object,
                                                                         std::string_view key,
                                                                         std::string_view where);

// Any JSON value as a scope value: null, boolean, number, text, list or map.
[[nodiscard]] std::expected<fw::acl::ScopeValue, std::string> scope_value(const Json& value,
                                                                          std::string_view where);

}  // namespace pexo::manifest::json_fields
