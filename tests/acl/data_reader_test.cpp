// Reading the permission data files, and the generator's output helpers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "manifest/permissions/capability_reader.hpp"
#include "manifest/permissions/catalogue_reader.hpp"
#include "manifest/permissions/file_update.hpp"
#include "manifest/permissions/table_source_writer.hpp"
#include "permission_data.hpp"

namespace pexo::acl_test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The compact form is expanded into full permissions, so each expected list holds names the text
// never spells out. Each command gets an allow- and a deny- permission. "also_allowed" adds "undo"
// to allow-do-it. The alias "try" gets its own pair, which acts on "do_it". Each folder word gets
// one scope permission per form. The expected identifiers are listed in byte order.
TEST(CatalogueReader, DerivesPermissionsFromTheCompactForm) {
  const auto read = manifest::read_catalogue(R"({
    // comments are allowed
    "p": {
      "commands": ["do_it", "undo"],
      "also_allowed": {"do_it": ["undo"]},
      "aliases": {"try": "do_it"},
      "permissions": {"extra": {"allow": ["undo"], "description": "d", "version": 2}},
      "folder_scopes": {"words": ["top", "both"], "variables": {"both": ["$X", "$Y"]},
                        "forms": [["", ["", "/*"]], ["-index", [""]]]},
      "folder_groups": [["-look", "extra", "-index"]],
      "groups": {"all": ["allow-do-it", "allow-undo"]},
      "default": ["all", "other:default"]
    },
    "other": {"default": []}
  })");
  // Streaming read.error() means a failed parse prints its message instead of only the failed
  // condition.
  ASSERT_TRUE(read.has_value()) << read.error();
  const auto& p = read->at("p");
  EXPECT_THAT(
      keys(p.permissions),
      ElementsAre("allow-do-it", "allow-try", "allow-undo", "deny-do-it", "deny-try", "deny-undo",
                  "extra", "scope-both", "scope-both-index", "scope-top", "scope-top-index"));
  // "do_it" comes first and "undo" second, the command followed by what "also_allowed" adds to it.
  // Deny permissions do not take these additions: deny-do-it denies "do_it" alone.
  EXPECT_THAT(p.permissions.at("allow-do-it").allowed_commands, ElementsAre("do_it", "undo"));
  EXPECT_THAT(p.permissions.at("deny-do-it").denied_commands, ElementsAre("do_it"));
  EXPECT_THAT(p.permissions.at("allow-try").allowed_commands, ElementsAre("do_it"));
  EXPECT_THAT(p.permissions.at("deny-try").denied_commands, ElementsAre("do_it"));
  EXPECT_EQ(p.permissions.at("extra").description, "d");
  EXPECT_EQ(p.permissions.at("extra").version, 2u);
  // A permission given without "scope_allow" keeps the optional empty rather than holding an empty
  // list.
  EXPECT_FALSE(p.permissions.at("extra").scope_allow.has_value());
  EXPECT_THAT(texts_at(*p.permissions.at("scope-both").scope_allow, "path"),
              ElementsAre("$X", "$X/*", "$Y", "$Y/*"));
  // "top" has no entry under "variables", so its single path is "$" followed by the word in upper
  // case. The "-index" form adds only the empty suffix.
  EXPECT_THAT(texts_at(*p.permissions.at("scope-top-index").scope_allow, "path"),
              ElementsAre("$TOP"));
  // The folder group ["-look", "extra", "-index"] becomes allow-<word>-look for each word. Its
  // members are the fixed name "extra" and the scope permission with the "-index" form.
  EXPECT_THAT(keys(p.groups), ElementsAre("all", "allow-both-look", "allow-top-look"));
  EXPECT_THAT(p.groups.at("allow-top-look").members, ElementsAre("extra", "scope-top-index"));
  // A group written as a bare list gets an empty description.
  EXPECT_EQ(p.groups.at("all").description, "");
  // Default members are kept as written, including a reference to another entry's default that
  // uses the "entry:" prefix.
  EXPECT_THAT(p.default_group->members, ElementsAre("all", "other:default"));
  EXPECT_TRUE(read->at("other").default_group->members.empty());
}

// Each case pairs faulty text with a part of the expected error message. The error only has to
// contain that part, not match it exactly. Names produced by the compact form count as
// definitions: an explicit "allow-a" or "deny-a" clashes with the ones "commands" generates, and a
// group named "default" clashes with the default group.
TEST(CatalogueReader, FaultyDataIsAnError) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"{", "not valid JSON"},
      {R"({"p": {"commands": ["a"], "permissions": {"allow-a": {}}, "default": []}})",
       "\"allow-a\" is defined twice"},
      {R"({"p": {"commands": ["a"], "groups": {"deny-a": []}, "default": []}})",
       "\"deny-a\" is defined twice"},
      {R"({"p": {"groups": {"default": []}, "default": []}})", "\"default\" is defined twice"},
      {R"({"p": {"command": ["a"], "default": []}})", "unknown field \"command\""},
      {R"({"p": {"commands": ["a"]}})", "no default group"},
      {R"({"p": {"default": ["allow-b"]}})", "names \"allow-b\", which does not exist"},
      {R"({"p": {"default": ["q:default"]}})", "names \"q:default\", which does not exist"},
      {R"({"p": {"commands": ["a"], "also_allowed": {"b": ["a"]}, "default": []}})",
       "\"b\" is not a command of the entry"},
      {R"({"p": {"permissions": {"x": {"platforms": ["beos"]}}, "default": []}})",
       "unknown platform \"beos\""},
      {R"({"p": {"permissions": {"x": {"allowed": []}}, "default": []}})",
       "unknown field \"allowed\""},
      {R"({"p": {"permissions": {"x": {"version": 0}}, "default": []}})", "not a positive integer"},
      {R"({"p": {"commands": "a", "default": []}})", "not a list"},
  };
  // Each case must fail on its own, so an error in one case cannot hide another.
  for (const auto& [text, message] : cases) {
    const auto read = manifest::read_catalogue(text);
    ASSERT_FALSE(read.has_value()) << text;
    EXPECT_THAT(read.error(), HasSubstr(message)) << text;
  }
}

// Capability files are checked field by field: unknown keys are rejected, "local" must be a
// boolean, and origin lists must hold texts.
TEST(CapabilityReader, FaultyDataIsAnError) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"window": ["main"]})", "unknown field \"window\""},
      {R"({"local": "yes"})", "not a boolean"},
      {R"({"remote": [1]})", "not a text"},
  };
  for (const auto& [text, message] : cases) {
    const auto read = manifest::read_capability(text);
    ASSERT_FALSE(read.has_value()) << text;
    EXPECT_THAT(read.error(), HasSubstr(message)) << text;
  }
}

// Quotes and backslashes get a backslash. Newlines, bytes from 0x7f up and other unprintable bytes
// become three-digit octal escapes. With a fixed width of three, the digit "1" after \177 cannot
// be read as part of the escape.
TEST(TableSource, LiteralsEscapeWhatCppWouldReadDifferently) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", R"("")"},
      {"$APPDATA/**", R"("$APPDATA/**")"},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"line\nnext", R"("line\012next")"},
      {"\x7f"
       "1",
       R"("\1771")"},
      {"\xed\x95\x9c", R"("\355\225\234")"},
  };
  for (const auto& [text, literal] : cases) EXPECT_EQ(manifest::cpp_literal(text), literal);
}

// The generated source must not depend on run-to-run state, so building it twice from the same
// tables gives identical text. Changing the platform must change the text.
TEST(TableSource, SameInputGivesTheSameSource) {
  const auto first = manifest::permission_tables_source(
      catalogue(), expanded(fw::acl::Platform::Linux), fw::acl::Platform::Linux);
  const auto second = manifest::permission_tables_source(
      catalogue(), expanded(fw::acl::Platform::Linux), fw::acl::Platform::Linux);
  EXPECT_EQ(first, second);
  const auto windows = manifest::permission_tables_source(
      catalogue(), expanded(fw::acl::Platform::Windows), fw::acl::Platform::Windows);
  EXPECT_NE(first, windows);
  // One compiled pattern per distinct text: "main" and the two origins once each.
  for (const char* compiled :
       {"label_pattern(\"main\")", "remote_origin(\"https://app.pexo-ravude.com\")",
        "remote_origin(\"http://localhost:3000\")"}) {
    // A second find starting past the first hit must fail, so each pattern is compiled exactly
    // once.
    const auto at = first.find(compiled);
    ASSERT_NE(at, std::string::npos) << compiled;
    EXPECT_EQ(first.find(compiled, at + 1), std::string::npos) << compiled;
  }
}

TEST(FileUpdate, ReplacesOnlyWhenTheContentChanges) {
  // The process id in the folder name keeps parallel test processes from sharing a file.
  const auto folder = std::filesystem::path(::testing::TempDir()) /
                      ("acl_file_update_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const auto target = folder / "out.cpp";
  // Removing a file left by an earlier run makes the first call a fresh write.
  std::filesystem::remove(target);

  // The result is true when the file was written, false when the content already matched, and an
  // error when writing failed.
  auto written = manifest::replace_if_changed(target, "one");
  ASSERT_TRUE(written.has_value()) << written.error();
  EXPECT_TRUE(*written);
  const auto stamp = std::filesystem::last_write_time(target);

  written = manifest::replace_if_changed(target, "one");
  ASSERT_TRUE(written.has_value());
  EXPECT_FALSE(*written);
  // An unchanged modification time shows the equal content was not rewritten.
  EXPECT_EQ(std::filesystem::last_write_time(target), stamp);

  written = manifest::replace_if_changed(target, "two");
  ASSERT_TRUE(written.has_value());
  EXPECT_TRUE(*written);
  EXPECT_EQ(manifest::read_file(target).value_or(""), "two");
  // The write goes through a sibling ".tmp" file, which must be gone once the replace is done.
  EXPECT_FALSE(std::filesystem::exists(folder / "out.cpp.tmp"));

  // A missing parent folder is reported as an error; it is not created.
  EXPECT_FALSE(manifest::replace_if_changed(folder / "missing" / "x.cpp", "x").has_value());
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace pexo::acl_test
