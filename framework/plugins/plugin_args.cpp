/*
 * Reads typed arguments by key from a plug-in command's JSON argument object and turns a missing
 * key or a wrong type into rejection text. Each reader first asks optional_value, which treats a
 * non-object argument object and a null value as absent. The required readers then reject absence
 * through missing, while the optional ones succeed with no value. A present value of another type
 * goes through wrong_type and invalid_arg, so every error starts with the same "invalid args"
 * head.
 */
#include "framework/plugins/plugin_args.hpp"

namespace pexo::fw::plugins {
namespace {

// Names a value's kind for the wrong-type detail, with scalars quoting their JSON text: the
// integer 3 gives "integer `3`" and a string gives "string " followed by its quoted, escaped JSON
// form. Arrays and objects carry no content, and any type not listed falls to "map".
std::string describe(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null:
      return "null";
    case nlohmann::json::value_t::boolean:
      return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
      return "integer `" + value.dump() + "`";
    case nlohmann::json::value_t::number_float:
      return "floating point `" + value.dump() + "`";
    case nlohmann::json::value_t::string:
      // Compact output with non-ASCII kept as is; invalid UTF-8 is replaced instead of making dump
      // throw.
      return "string " + value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    case nlohmann::json::value_t::array:
      return "sequence";
    default:
      return "map";
  }
}

// The detail repeats the command and key, so the head and the tail both name them.
std::string missing(std::string_view command, std::string_view key) {
  return invalid_arg(
      command, key,
      "command " + std::string(command) + " missing required key " + std::string(key));
}

}  // namespace

const nlohmann::json* optional_value(const nlohmann::json& args, std::string_view key) {
  // An array, string or null argument object has no keys, so find is never tried on it.
  if (!args.is_object()) return nullptr;
  const auto found = args.find(key);
  // A null value counts as absent, so {"path": null} reads exactly like an object without "path".
  if (found == args.end() || found->is_null()) return nullptr;
  // Points into args, so it is usable only while args lives unchanged.
  return &*found;
}

ArgError invalid_arg(std::string_view command, std::string_view key, std::string_view detail) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
         "`: " + std::string(detail);
}

// For example, found 3 and wanted "a string" give "invalid type: integer `3`, expected a string".
std::string wrong_type(const nlohmann::json& found, std::string_view wanted) {
  return "invalid type: " + describe(found) + ", expected " + std::string(wanted);
}

std::expected<std::string, ArgError> required_string(const nlohmann::json& args,
                                                     std::string_view command,
                                                     std::string_view key) {
  const nlohmann::json* value = optional_value(args, key);
  if (value == nullptr) return std::unexpected(missing(command, key));
  if (!value->is_string()) {
    return std::unexpected(invalid_arg(command, key, wrong_type(*value, "a string")));
  }
  return value->get<std::string>();
}

std::expected<std::optional<std::string>, ArgError> optional_string(const nlohmann::json& args,
                                                                    std::string_view command,
                                                                    std::string_view key) {
  const nlohmann::json* value = optional_value(args, key);
  // An absent optional key is a success holding no value, not an error.
  if (value == nullptr) return std::optional<std::string>();
  if (!value->is_string()) {
    return std::unexpected(invalid_arg(command, key, wrong_type(*value, "a string")));
  }
  return std::optional<std::string>(value->get<std::string>());
}

std::expected<std::optional<bool>, ArgError> optional_bool(const nlohmann::json& args,
                                                           std::string_view command,
                                                           std::string_view key) {
  const nlohmann::json* value = optional_value(args, key);
  if (value == nullptr) return std::optional<bool>();
  if (!value->is_boolean()) {
    return std::unexpected(invalid_arg(command, key, wrong_type(*value, "a boolean")));
  }
  return std::optional<bool>(value->get<bool>());
}

std::expected<std::uint64_t, ArgError> required_unsigned(const nlohmann::json& args,
                                                         std::string_view command,
                                                         std::string_view key) {
  const nlohmann::json* value = optional_value(args, key);
  if (value == nullptr) return std::unexpected(missing(command, key));
  // The parser stores integers without a minus sign as unsigned, and a signed value of zero or
  // more is accepted too; -1 or 1.5 falls through to the type rejection.
  if (value->is_number_unsigned()) return value->get<std::uint64_t>();
  if (value->is_number_integer() && value->get<std::int64_t>() >= 0) {
    return static_cast<std::uint64_t>(value->get<std::int64_t>());
  }
  return std::unexpected(invalid_arg(command, key, wrong_type(*value, "an unsigned integer")));
}

}  // namespace pexo::fw::plugins
