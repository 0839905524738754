/*
 * Reads typed arguments out of the JSON object sent with a command and, on failure, builds a
 * rejection text naming the key and the command. find_arg locates the key; string_arg and
 * string_list_arg then check the type and describe a wrong value through describe_json_value.
 */
#include "src/lib/commands/command_args.hpp"

namespace pexo::commands {

namespace {

// An indent of -1 gives the compact single-line form; the replace handler turns invalid UTF-8
// bytes into replacement characters.
std::string dump(const nlohmann::json& value) {
  // Values from the bridge are valid UTF-8; replacing keeps dump() from
  // throwing should one ever not be.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Command open, key path and detail x give: invalid args `path` for command `open`: x.
std::string rejection(std::string_view command, std::string_view key, std::string_view detail) {
  std::string text = "invalid args `";
  text.append(key).append("` for command `").append(command).append("`: ").append(detail);
  return text;
}

std::string wrong_type(const nlohmann::json& found, std::string_view wanted) {
  std::string detail = "invalid type: ";
  detail.append(describe_json_value(found)).append(", expected ").append(wanted);
  return detail;
}

// The value under `key`, or the rejection for a missing key.
std::expected<const nlohmann::json*, std::string> find_arg(const nlohmann::json& args,
                                                           std::string_view command,
                                                           std::string_view key) {
  // An args value that is not an object, such as null or an array, is reported as a missing key,
  // not as a wrong type.
  if (args.is_object()) {
    const auto found = args.find(key);
    // The pointer refers into `args` and is valid only while `args` lives unchanged.
    if (found != args.end()) return &*found;
  }
  std::string detail = "command ";
  detail.append(command).append(" missing required key ").append(key);
  return std::unexpected(rejection(command, key, detail));
}

}  // namespace

std::string describe_json_value(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null:
      return "null";
    case nlohmann::json::value_t::boolean:
      // Scalars are quoted with backticks, so true gives boolean `true`.
      return "boolean `" + dump(value) + "`";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
      return "integer `" + dump(value) + "`";
    case nlohmann::json::value_t::number_float:
      return "floating point `" + dump(value) + "`";
    case nlohmann::json::value_t::string:
      // Strings get no backticks, since dump already adds JSON quotes: the text a gives string
      // "a".
      return "string " + dump(value);
    case nlohmann::json::value_t::array:
      return "sequence";
    case nlohmann::json::value_t::object:
      return "map";
    case nlohmann::json::value_t::binary:
      return "byte array";
    case nlohmann::json::value_t::discarded:
      // A discarded value falls through to "unknown value".
      break;
  }
  return "unknown value";
}

std::expected<std::string_view, std::string> string_arg(const nlohmann::json& args,
                                                        std::string_view command,
                                                        std::string_view key) {
  auto value = find_arg(args, command, key);
  if (!value) return std::unexpected(std::move(value.error()));
  const nlohmann::json& found = **value;
  if (!found.is_string()) {
    return std::unexpected(rejection(command, key, wrong_type(found, "a string")));
  }
  // The view refers to the string stored in `args`, so the caller must keep `args` alive while
  // using it.
  return std::string_view(found.get_ref<const std::string&>());
}

std::expected<std::vector<std::string>, std::string> string_list_arg(const nlohmann::json& args,
                                                                     std::string_view command,
                                                                     std::string_view key) {
  auto value = find_arg(args, command, key);
  if (!value) return std::unexpected(std::move(value.error()));
  const nlohmann::json& found = **value;
  if (!found.is_array()) {
    return std::unexpected(rejection(command, key, wrong_type(found, "a sequence")));
  }
  std::vector<std::string> items;
  // A non-array value is rejected above, so size() here counts the elements.
  items.reserve(found.size());
  for (const nlohmann::json& element : found) {
    // The first non-string element rejects the whole list with no partial result: ["a", 1] gives
    // invalid type: integer `1`, expected a string.
    if (!element.is_string()) {
      return std::unexpected(rejection(command, key, wrong_type(element, "a string")));
    }
    items.push_back(element.get<std::string>());
  }
  return items;
}

}  // namespace pexo::commands
