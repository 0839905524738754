/*
 * Tests string_arg and string_list_arg, which take one named member out of a command's JSON
 * argument object. When that member is missing or has the wrong type, they give an error naming
 * the argument, the command and what was found. Each table case holds argument JSON and either an
 * empty error, meaning the value must come back equal to what the JSON holds, or the exact error
 * text.
 */
#include "src/lib/commands/command_args.hpp"

#include <gtest/gtest.h>

namespace pexo::commands {
namespace {

using nlohmann::json;

struct StringCase {
  const char* args;   // JSON text of the argument object
  const char* error;  // empty: accepted
};

TEST(CommandArgs, StringArgumentRejections) {
  // Keys match exactly, so "Path" does not count as "path". An empty string and extra members are
  // accepted. Integers, floats and booleans appear with their value in the message; null, arrays
  // and objects appear only as their kind.
  const StringCase cases[] = {
      {R"({"path":"/a"})", ""},
      {R"({"path":""})", ""},
      {R"({"other":1,"path":"x"})", ""},
      {R"({})",
       "invalid args `path` for command `read_local_file`: command read_local_file missing "
       "required key path"},
      {R"({"Path":"/a"})",
       "invalid args `path` for command `read_local_file`: command read_local_file missing "
       "required key path"},
      {R"({"path":null})",
       "invalid args `path` for command `read_local_file`: invalid type: null, expected a string"},
      {R"({"path":5})",
       "invalid args `path` for command `read_local_file`: invalid type: integer `5`, expected a "
       "string"},
      {R"({"path":-7})",
       "invalid args `path` for command `read_local_file`: invalid type: integer `-7`, expected a "
       "string"},
      {R"({"path":1.5})",
       "invalid args `path` for command `read_local_file`: invalid type: floating point `1.5`, "
       "expected a string"},
      {R"({"path":true})",
       "invalid args `path` for command `read_local_file`: invalid type: boolean `true`, expected "
       "a string"},
      {R"({"path":["/a"]})",
       "invalid args `path` for command `read_local_file`: invalid type: sequence, expected a "
       "string"},
      {R"({"path":{"a":1}})",
       "invalid args `path` for command `read_local_file`: invalid type: map, expected a string"},
      // An argument object that is no object has no keys.
      {R"(["path"])",
       "invalid args `path` for command `read_local_file`: command read_local_file missing "
       "required key path"},
      {R"("path")",
       "invalid args `path` for command `read_local_file`: command read_local_file missing "
       "required key path"},
      {R"(null)",
       "invalid args `path` for command `read_local_file`: command read_local_file missing "
       "required key path"},
  };
  for (const auto& c : cases) {
    const json args = json::parse(c.args);
    const auto value = string_arg(args, "read_local_file", "path");
    // An empty error string marks a case that must succeed.
    if (*c.error == '\0') {
      ASSERT_TRUE(value.has_value()) << c.args << ": " << value.error();
      // args["path"] is only reached for accepted cases, where the key is sure to exist.
      EXPECT_EQ(*value, args["path"].get<std::string>()) << c.args;
    } else {
      ASSERT_FALSE(value.has_value()) << c.args;
      EXPECT_EQ(value.error(), c.error) << c.args;
    }
  }
}

TEST(CommandArgs, StringArgumentIsAViewIntoTheArguments) {
  const json args = {{"base64Data", std::string(1000, 'A')}};
  const auto value = string_arg(args, "save_local_file", "base64Data");
  ASSERT_TRUE(value.has_value());
  // Equal data pointers show that the result points into the string held by args, so args has to
  // outlive the value.
  EXPECT_EQ(value->data(), args["base64Data"].get_ref<const std::string&>().data());
}

TEST(CommandArgs, StringListRejections) {
  // Empty lists and repeated entries are accepted as given. A bad element is reported as "expected
  // a string" rather than by the list's type, and a string found in place of the list is quoted
  // with its quote and newline escaped.
  const StringCase cases[] = {
      {R"({"filters":[]})", ""},
      {R"({"filters":["hwp","docx","hwp"]})", ""},
      {R"({})",
       "invalid args `filters` for command `open_local_file`: command open_local_file missing "
       "required key filters"},
      {R"({"filters":null})",
       "invalid args `filters` for command `open_local_file`: invalid type: null, expected a "
       "sequence"},
      {R"({"filters":"x"})",
       "invalid args `filters` for command `open_local_file`: invalid type: string \"x\", "
       "expected a sequence"},
      {R"({"filters":"a\"b\n"})",
       "invalid args `filters` for command `open_local_file`: invalid type: string "
       "\"a\\\"b\\n\", expected a sequence"},
      {R"({"filters":{}})",
       "invalid args `filters` for command `open_local_file`: invalid type: map, expected a "
       "sequence"},
      {R"({"filters":["hwp",1]})",
       "invalid args `filters` for command `open_local_file`: invalid type: integer `1`, "
       "expected a string"},
      {R"({"filters":[null]})",
       "invalid args `filters` for command `open_local_file`: invalid type: null, expected a "
       "string"},
      {R"({"filters":[["hwp"]]})",
       "invalid args `filters` for command `open_local_file`: invalid type: sequence, expected "
       "a string"},
  };
  for (const auto& c : cases) {
    const json args = json::parse(c.args);
    const auto value = string_list_arg(args, "open_local_file", "filters");
    if (*c.error == '\0') {
      ASSERT_TRUE(value.has_value()) << c.args << ": " << value.error();
      EXPECT_EQ(*value, args["filters"].get<std::vector<std::string>>()) << c.args;
    } else {
      ASSERT_FALSE(value.has_value()) << c.args;
      EXPECT_EQ(value.error(), c.error) << c.args;
    }
  }
}

}  // namespace
}  // namespace pexo::commands
