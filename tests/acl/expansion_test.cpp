// The expansion rule, and the program's capability expanded through the catalogue.
#include "framework/acl/expansion.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "manifest/permissions/capability_reader.hpp"
#include "manifest/permissions/catalogue_reader.hpp"
#include "permission_data.hpp"

namespace pexo::acl_test {
namespace {

using fw::acl::GrantSpec;
using fw::acl::Platform;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using Texts = std::vector<std::string>;

constexpr const char* kProduction = "https://app.pexo-ravude.com";
constexpr const char* kDevelopment = "http://localhost:3000";

// Identifiers of the permissions a reference reaches, in walk order.
Texts reached(std::string_view reference, Platform platform) {
  auto permissions = fw::acl::reach(catalogue(), reference, platform);
  EXPECT_TRUE(permissions.has_value()) << (permissions ? "" : permissions.error());
  Texts out;
  if (permissions) {
    // Only the identifiers are kept; the entry each permission came from is dropped.
    for (const auto& p : *permissions) out.push_back(p.permission->identifier);
  }
  return out;
}

// Allowed commands of everything a reference reaches, in walk order.
Texts allowed_commands(std::string_view reference, Platform platform) {
  Texts out;
  auto permissions = fw::acl::reach(catalogue(), reference, platform);
  EXPECT_TRUE(permissions.has_value());
  // On failure the helper returns an empty list after the expectation has already recorded the
  // error, so the calling test still reports a difference.
  if (!permissions) return out;
  for (const auto& p : *permissions) {
    out.insert(out.end(), p.permission->allowed_commands.begin(),
               p.permission->allowed_commands.end());
  }
  return out;
}

// In core:default, each reached permission allows exactly one command and denies none. All of them
// come from entries whose key starts with "core:".
TEST(Reach, CoreDefaultReaches92AllowingPermissionsAndNoDenyingOne) {
  auto permissions = fw::acl::reach(catalogue(), "core:default", Platform::Windows);
  ASSERT_TRUE(permissions.has_value());
  EXPECT_EQ(permissions->size(), 92u);
  for (const auto& p : *permissions) {
    EXPECT_EQ(p.permission->allowed_commands.size(), 1u) << p.permission->identifier;
    EXPECT_TRUE(p.permission->denied_commands.empty()) << p.permission->identifier;
    EXPECT_TRUE(p.entry_key.starts_with("core:")) << p.entry_key;
  }
  // The nine entries in the order of the core default group's members.
  Texts entries;
  // A new entry name is taken only when it differs from the previous one. This yields nine names
  // only if each entry's permissions come out side by side, so the check also covers that
  // grouping.
  for (const auto& p : *permissions) {
    if (entries.empty() || entries.back() != p.entry_key) entries.emplace_back(p.entry_key);
  }
  EXPECT_THAT(entries,
              ElementsAre("core:path", "core:event", "core:window", "core:webview", "core:app",
                          "core:image", "core:resources", "core:menu", "core:tray"));
}

TEST(Reach, ReferencesThroughGroupsInMemberOrder) {
  struct Case {
    std::string reference;
    Platform platform;
    Texts permissions;
  };
  // Each case lists the reached permissions in walk order. A platform-bound permission is selected
  // by platform: fs:deny-default gives a different permission on Windows and on Linux. Naming a
  // Linux-only permission on Windows gives an empty list, not an error.
  const std::vector<Case> cases = {
      {"core:resources:default", Platform::Windows, {"allow-close"}},
      {"fs:deny-default", Platform::Windows, {"deny-webview-data-windows"}},
      {"fs:deny-default", Platform::Linux, {"deny-webview-data-linux"}},
      {"fs:deny-webview-data-linux", Platform::Windows, {}},
      {"opener:default",
       Platform::Windows,
       {"allow-open-url", "allow-reveal-item-in-dir", "allow-default-urls"}},
      {"shell:default", Platform::Windows, {"allow-open"}},
      {"dialog:default", Platform::Windows, {"allow-message", "allow-save", "allow-open"}},
      {"fs:default",
       Platform::Windows,
       {"allow-mkdir", "scope-app-index", "allow-read-dir", "allow-read-file",
        "allow-read-text-file", "allow-read-text-file-lines", "allow-read-text-file-lines-next",
        "allow-exists", "scope-app-recursive", "deny-webview-data-windows"}},
      {"fs:allow-desktop-write",
       Platform::Windows,
       {"allow-mkdir", "allow-create", "allow-copy-file", "allow-remove", "allow-rename",
        "allow-truncate", "allow-ftruncate", "allow-write", "allow-write-file",
        "allow-write-text-file", "scope-desktop"}},
      {"fs:allow-app-meta", Platform::Linux, {"read-meta", "scope-app-index"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reference);
    EXPECT_THAT(reached(c.reference, c.platform), ElementsAreArray(c.permissions));
  }
  // Eleven permissions give twelve commands. allow-write-file adds "write_file", "open" and
  // "write", so "write" appears twice: duplicates are kept. scope-desktop adds none.
  EXPECT_THAT(allowed_commands("fs:allow-desktop-write", Platform::Windows),
              ElementsAre("mkdir", "create", "copy_file", "remove", "rename", "truncate",
                          "ftruncate", "write", "write_file", "open", "write", "write_text_file"));
  // allow-default-urls is reached but adds no command, so three permissions give two commands.
  EXPECT_THAT(allowed_commands("opener:default", Platform::Windows),
              ElementsAre("open_url", "reveal_item_in_dir"));
}

// A reference without a colon names no entry. "__app-acl__" is not an entry that reach can find.
TEST(Reach, BadReferencesAreErrors) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"default", "names no catalogue entry"},
      {"nothing:default", "unknown catalogue entry \"nothing\""},
      {"fs:write-everything", "has no permission or group \"write-everything\""},
      {"__app-acl__:default", "unknown catalogue entry"},
  };
  for (const auto& [reference, message] : cases) {
    const auto result = fw::acl::reach(catalogue(), reference, Platform::Linux);
    ASSERT_FALSE(result.has_value()) << reference;
    EXPECT_THAT(result.error(), HasSubstr(message)) << reference;
  }
}

// On a parse failure the expectation fails, but the test goes on with an empty catalogue instead
// of stopping.
fw::acl::PermissionCatalogue fixture(std::string_view jsonc) {
  auto read = manifest::read_catalogue(jsonc);
  EXPECT_TRUE(read.has_value()) << (read ? "" : read.error());
  return read ? std::move(*read) : fw::acl::PermissionCatalogue{};
}

TEST(Reach, AGroupThatHoldsItselfIsAnErrorNotARecursion) {
  // g holds h and h holds g, so walking either loops. b:default holds itself, and it also reaches
  // the loop through a:default in another entry. All three must report the cycle instead of
  // recursing without end.
  const auto cyclic = fixture(R"({
    "a": {"commands": ["x"], "groups": {"g": ["allow-x", "h"], "h": ["g"]}, "default": ["g"]},
    "b": {"default": ["a:default", "b:default"]}
  })");
  for (const char* reference : {"a:default", "a:h", "b:default"}) {
    const auto result = fw::acl::reach(cyclic, reference, Platform::Linux);
    ASSERT_FALSE(result.has_value()) << reference;
    EXPECT_THAT(result.error(), HasSubstr("contains itself")) << reference;
  }
  // Reaching the same group twice side by side is no cycle.
  const auto twice = fixture(R"({"a": {"commands": ["x"], "groups": {"g": ["allow-x"]},
                                       "default": ["g", "g", "allow-x"]}})");
  const auto result = fw::acl::reach(twice, "a:default", Platform::Linux);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->size(), 3u);
}

TEST(Expand, DeniedCommandsAndScopesGoToTheirOwnTables) {
  // "core:thing" shows how keys are formed: "core:" is dropped, so its command is keyed
  // "plugin:thing|poke". Permission "s" is listed twice. "t" is limited to Windows.
  const auto catalogue = fixture(R"({
    "core:thing": {"commands": ["poke"], "default": ["deny-poke"]},
    "p": {"commands": ["go"],
          "permissions": {"s": {"scope_allow": [{"path": "$A"}], "scope_deny": [{"path": "$B"}]},
                          "t": {"scope_deny": [{"path": "$C"}], "platforms": ["windows"]}},
          "default": ["allow-go", "s", "t", "s"]}
  })");
  fw::acl::Capability capability;
  capability.windows = {"w*"};
  capability.webviews = {"v"};
  capability.remote_origins = {"https://a.example"};
  capability.permissions = {"core:thing:default", "p:default"};
  capability.commands = {"mine"};
  // The denied command goes to its own table, and scope lists are collected per entry name.
  const auto tables = fw::acl::expand(capability, catalogue, Platform::Linux);
  ASSERT_TRUE(tables.has_value()) << tables.error();
  // Every key gets the same grant, made from the capability's one remote origin and its window and
  // webview patterns.
  const GrantSpec grant{"https://a.example", {"w*"}, {"v"}};
  // The capability's own command "mine" is stored as a bare key beside the prefixed plugin keys.
  EXPECT_THAT(keys(tables->allowed), ElementsAre("mine", "plugin:p|go"));
  EXPECT_THAT(tables->allowed.at("plugin:p|go"), ElementsAre(grant));
  EXPECT_THAT(keys(tables->denied), ElementsAre("plugin:thing|poke"));
  EXPECT_THAT(tables->denied.at("plugin:thing|poke"), ElementsAre(grant));
  ASSERT_THAT(keys(tables->global_scopes), ElementsAre("p"));
  // Because "s" is reached twice, $A and $B each appear twice. "t" is skipped on Linux, so $C is
  // absent.
  EXPECT_THAT(texts_at(tables->global_scopes.at("p").allow, "path"), ElementsAre("$A", "$A"));
  EXPECT_THAT(texts_at(tables->global_scopes.at("p").deny, "path"), ElementsAre("$B", "$B"));
}

TEST(Expand, CapabilitiesThatCannotGrantAreErrors) {
  // Each case copies the program's capability and breaks one thing in it. The copy is changed
  // through cases.back() right after each push_back.
  fw::acl::Capability base = capability();
  struct Case {
    std::string name;
    fw::acl::Capability capability;
    std::string message;
  };
  std::vector<Case> cases;
  // With "local" false and no remote origins, a grant would have no origin.
  cases.push_back({"no origin", base, "no origin"});
  cases.back().capability.local = false;
  cases.back().capability.remote_origins.clear();
  cases.push_back({"no label", base, "no window or webview"});
  cases.back().capability.windows.clear();
  // Own commands must be bare names; a "plugin:" prefix is rejected.
  cases.push_back({"own command with the plug-in prefix", base, "not a bare command name"});
  cases.back().capability.commands.push_back("plugin:fs|write_file");
  cases.push_back({"unknown reference", base, "unknown catalogue entry"});
  cases.back().capability.permissions.push_back("clipboard:default");
  for (const auto& c : cases) {
    const auto result = fw::acl::expand(c.capability, catalogue(), Platform::Linux);
    ASSERT_FALSE(result.has_value()) << c.name;
    EXPECT_THAT(result.error(), HasSubstr(c.message)) << c.name;
  }
}

TEST(ProgramCapability, AsRead) {
  // The program's capability as read, in file order: one window, no webviews, local allowed, and
  // two remote origins, production then development.
  const auto& c = capability();
  EXPECT_THAT(c.windows, ElementsAre("main"));
  EXPECT_TRUE(c.webviews.empty());
  EXPECT_TRUE(c.local);
  EXPECT_THAT(c.remote_origins, ElementsAre(kProduction, kDevelopment));
  EXPECT_THAT(c.permissions,
              ElementsAre("core:default", "dialog:default", "fs:default", "opener:default",
                          "shell:default", "opener:allow-open-url"));
  EXPECT_THAT(c.commands,
              ElementsAre("open_external", "open_local_file", "read_local_file", "save_local_file",
                          "set_session_cookie", "set_window_title", "take_pending_file"));
}

// For each plugin, the commands the program's default references allow on Windows. Plugins are in
// byte order and each command list is sorted. The lists hold 105 commands in total.
const std::vector<std::pair<std::string, Texts>>& plugin_keys() {
  static const std::vector<std::pair<std::string, Texts>> rows = {
      {"app",
       {"bundle_type", "identifier", "name", "register_listener", "remove_listener",
        "supports_multiple_windows", "toolkit_version", "version"}},
      {"dialog", {"message", "open", "save"}},
      {"event", {"emit", "emit_to", "listen", "unlisten"}},
      {"fs",
       {"exists", "mkdir", "read_dir", "read_file", "read_text_file", "read_text_file_lines",
        "read_text_file_lines_next"}},
      {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
      {"menu",
       {"append",
        "create_default",
        "get",
        "insert",
        "is_checked",
        "is_enabled",
        "items",
        "new",
        "popup",
        "prepend",
        "remove",
        "remove_at",
        "set_accelerator",
        "set_as_app_menu",
        "set_as_help_menu_for_nsapp",
        "set_as_window_menu",
        "set_as_windows_menu_for_nsapp",
        "set_checked",
        "set_enabled",
        "set_icon",
        "set_text",
        "text"}},
      {"opener", {"open_url", "reveal_item_in_dir"}},
      {"path",
       {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
        "resolve_directory"}},
      {"resources", {"close"}},
      {"shell", {"open"}},
      {"tray",
       {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
        "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path",
        "set_title", "set_tooltip", "set_visible"}},
      {"webview",
       {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
      {"window",
       {"activity_name",      "available_monitors", "current_monitor", "cursor_position",
        "get_all_windows",    "inner_position",     "inner_size",      "internal_toggle_maximize",
        "is_always_on_top",   "is_closable",        "is_decorated",    "is_enabled",
        "is_focused",         "is_fullscreen",      "is_maximizable",  "is_maximized",
        "is_minimizable",     "is_minimized",       "is_resizable",    "is_visible",
        "monitor_from_point", "outer_position",     "outer_size",      "primary_monitor",
        "scale_factor",       "scene_identifier",   "theme",           "title"}},
  };
  return rows;
}

// The program's own commands, in byte order.
const Texts kOwnCommands = {"open_external",    "open_local_file",    "read_local_file",
                            "save_local_file",  "set_session_cookie", "set_window_title",
                            "take_pending_file"};

TEST(ProgramTables, Windows112KeysInByteOrder) {
  // 105 plugin keys plus 7 own commands gives 112 keys.
  const auto& allowed = expanded(Platform::Windows).allowed;
  Texts plugin_commands;
  for (const auto& [plugin, commands] : plugin_keys()) {
    for (const auto& command : commands)
      plugin_commands.push_back("plugin:" + plugin + "|" + command);
  }
  EXPECT_EQ(plugin_commands.size(), 105u);
  EXPECT_TRUE(std::is_sorted(plugin_commands.begin(), plugin_commands.end()));
  // The own keys around them: two sort before "plugin:", five after.
  Texts expected = {"open_external", "open_local_file"};
  expected.insert(expected.end(), plugin_commands.begin(), plugin_commands.end());
  expected.insert(expected.end(), kOwnCommands.begin() + 2, kOwnCommands.end());
  EXPECT_TRUE(std::is_sorted(expected.begin(), expected.end()));
  EXPECT_THAT(keys(allowed), ElementsAreArray(expected));
  // No reached permission denies a command.
  EXPECT_TRUE(expanded(Platform::Windows).denied.empty());
}

TEST(ProgramTables, GrantListsLocalProductionDevelopment) {
  // A local grant has no origin. The production and development grants carry their origin. All
  // three apply to the "main" window only.
  const GrantSpec local{std::nullopt, {"main"}, {}};
  const GrantSpec production{kProduction, {"main"}, {}};
  const GrantSpec development{kDevelopment, {"main"}, {}};
  std::size_t three = 0;
  for (const auto& [key, grants] : expanded(Platform::Windows).allowed) {
    SCOPED_TRACE(key);
    // These two keys are reached through two permissions, so they get the three grants twice.
    // "plugin:opener|open_url" comes through both opener:default and opener:allow-open-url.
    if (key == "plugin:fs|read_text_file_lines_next" || key == "plugin:opener|open_url") {
      EXPECT_THAT(grants,
                  ElementsAre(local, production, development, local, production, development));
    } else {
      EXPECT_THAT(grants, ElementsAre(local, production, development));
      ++three;
    }
  }
  // 112 keys minus the two doubled ones leaves 110 keys with exactly three grants.
  EXPECT_EQ(three, 110u);
}

TEST(ProgramTables, WindowsGlobalScopes) {
  const auto& scopes = expanded(Platform::Windows).global_scopes;
  ASSERT_THAT(keys(scopes), ElementsAre("fs", "opener"));
  EXPECT_THAT(
      texts_at(scopes.at("fs").allow, "path"),
      ElementsAre("$APPCONFIG", "$APPDATA", "$APPLOCALDATA", "$APPCACHE", "$APPLOG", "$APPCONFIG",
                  "$APPCONFIG/**", "$APPDATA", "$APPDATA/**", "$APPLOCALDATA", "$APPLOCALDATA/**",
                  "$APPCACHE", "$APPCACHE/**", "$APPLOG", "$APPLOG/**"));
  EXPECT_THAT(texts_at(scopes.at("fs").deny, "path"), ElementsAre("$APPLOCALDATA/EBWebView/**"));
  EXPECT_THAT(texts_at(scopes.at("opener").allow, "url"),
              ElementsAre("mailto:*", "tel:*", "http://*", "https://*"));
  EXPECT_TRUE(scopes.at("opener").deny.empty());
  // Entries that add no scope get no key, including "__app-acl__".
  for (const char* absent : {"shell", "dialog", "__app-acl__"})
    EXPECT_FALSE(scopes.contains(absent));
}

TEST(ProgramTables, LinuxDiffersOnlyInTheFsDenyList) {
  auto linux_tables = expanded(Platform::Linux);
  EXPECT_THAT(texts_at(linux_tables.global_scopes.at("fs").deny, "path"),
              ElementsAre("$APPLOCALDATA/CacheStorage/**", "$APPLOCALDATA/cookies",
                          "$APPLOCALDATA/hsts-storage.sqlite", "$APPLOCALDATA/serviceworkers/**",
                          "$APPLOCALDATA/WebKitCache/**", "$APPLOCALDATA/databases/**",
                          "$APPLOCALDATA/localstorage/**", "$APPLOCALDATA/mediakeys/**",
                          "$APPLOCALDATA/storage/**"));
  // Copying the Windows fs deny list into the Linux tables and then comparing them whole shows
  // that nothing else differs: not commands, grants or allow lists.
  linux_tables.global_scopes.at("fs").deny =
      expanded(Platform::Windows).global_scopes.at("fs").deny;
  EXPECT_EQ(linux_tables, expanded(Platform::Windows));
}

TEST(ProgramTables, CommandsTheDefaultGroupsLeaveOut) {
  // None of these commands is reached by any default group or by the extra opener reference, so
  // none may appear as an allowed key.
  const auto& allowed = expanded(Platform::Linux).allowed;
  for (const char* key : {"plugin:window|set_title",
                          "plugin:window|close",
                          "plugin:window|create",
                          "plugin:window|show",
                          "plugin:window|hide",
                          "plugin:window|set_size",
                          "plugin:window|start_dragging",
                          "plugin:window|toggle_maximize",
                          "plugin:fs|write_file",
                          "plugin:fs|create",
                          "plugin:fs|copy_file",
                          "plugin:fs|remove",
                          "plugin:fs|rename",
                          "plugin:fs|truncate",
                          "plugin:fs|ftruncate",
                          "plugin:fs|write",
                          "plugin:fs|write_text_file",
                          "plugin:opener|open_path",
                          "plugin:shell|execute",
                          "plugin:shell|spawn",
                          "plugin:shell|kill",
                          "plugin:shell|stdin_write",
                          "plugin:dialog|ask",
                          "plugin:dialog|confirm",
                          "plugin:app|exit",
                          "plugin:webview|print"}) {
    EXPECT_FALSE(allowed.contains(key)) << key;
  }
}

}  // namespace
}  // namespace pexo::acl_test
