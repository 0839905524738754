// Reading a plug-in command's arguments by key from the call's JSON argument object.
//
// A bad argument gives the call's rejection text
//   "invalid args `{key}` for command `{command}`: {detail}"
// with the detail "command {command} missing required key {key}" for a
// missing (or null) required key, else "invalid type: {found}, expected {wanted}".
// An argument object that is not a JSON object has none of its keys. An
// optional key that is missing or null reads as none.
#pragma once

#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pexo::fw::plugins {

using ArgError = std::string;

[[nodiscard]] std::expected<std::string, ArgError> required_string(const nlohmann::json& args,
                                                                   std::string_view command,
                                                                   std::string_view key);
[[nodiscard]] std::expected<std::optional<std::string>, ArgError> optional_string(
    const nlohmann::json& args, std::string_view command, std::string_view key);
[[nodiscard]] std::expected<std::optional<bool>, ArgError> optional_bool(const nlohmann::json& args,
                                                                         std::string_view command,
                                                                         std::string_view key);
[[nodiscard]] std::expected<std::uint64_t, ArgError> required_unsigned(const nlohmann::json& args,
                                                                       std::string_view command,
                                                                       std::string_view key);
// The value under `key`, whatever it is; none when missing or null.
[[nodiscard]] const nlohmann::json* optional_value(const nlohmann::json& args,
                                                   std::string_view key);

// The rejection text for `key` with `detail`.
[[nodiscard]] ArgError invalid_arg(std::string_view command, std::string_view key,
                                   std::string_view detail);
// "invalid type: {found}, expected {wanted}"
[[nodiscard]] std::string wrong_type(const nlohmann::json& found, std::string_view wanted);

}  // namespace pexo::fw::plugins
