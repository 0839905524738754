// Reading a command's arguments by key from the call's JSON argument object.
//
// A missing, null or mistyped argument gives the call's rejection text:
//   "invalid args `{key}` for command `{command}`: {detail}"
// with one of these details:
//   missing key          "command {command} missing required key {key}"
//   wrong type           "invalid type: {found}, expected {wanted}"
//   wrong array element  the same, for the first element that is not a string
// {wanted} is "a string" or "a sequence"; {found} describes the value seen:
//   null                 "null"
//   true / false         "boolean `true`"
//   integer              "integer `5`"
//   other number         "floating point `1.5`"
//   string               "string \"x\"" (the text in JSON notation)
//   array                "sequence"
//   object               "map"
// An argument object that is not a JSON object has none of its keys.
#pragma once

#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace pexo::commands {

// The string under `key`. The view points into `args`, which must outlive it
// (a document's Base64 text is not copied).
[[nodiscard]] std::expected<std::string_view, std::string> string_arg(const nlohmann::json& args,
                                                                      std::string_view command,
                                                                      std::string_view key);

// The array of strings under `key`, in order.
[[nodiscard]] std::expected<std::vector<std::string>, std::string> string_list_arg(
    const nlohmann::json& args, std::string_view command, std::string_view key);

// How a JSON value is named in a wrong-type detail ("integer `5`", "sequence").
[[nodiscard]] std::string describe_json_value(const nlohmann::json& value);

}  // namespace pexo::commands
