// The catalogue as the generator reads it: entries, counts, orders and the
// permissions and groups that the rest of the tables depend on.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "permission_data.hpp"

namespace pexo::acl_test {
namespace {

using fw::acl::PermissionEntry;
using fw::acl::PluginPermissions;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using Texts = std::vector<std::string>;

// Looks up a catalogue entry, aborting after the recorded failure because callers go on to use it.
const PluginPermissions& entry(std::string_view key) {
  const auto found = catalogue().find(key);
  if (found == catalogue().end()) {
    ADD_FAILURE() << "no entry " << key;
    std::abort();
  }
  return found->second;
}

// Looks up one permission of an entry by identifier, aborting the same way when it is missing.
const PermissionEntry& permission(std::string_view key, std::string_view identifier) {
  const auto& permissions = entry(key).permissions;
  const auto found = permissions.find(identifier);
  if (found == permissions.end()) {
    ADD_FAILURE() << "no permission " << identifier << " in " << key;
    std::abort();
  }
  return found->second;
}

TEST(Catalogue, EntriesWithTheirCountsInKeyOrder) {
  struct Row {
    std::string key;
    std::size_t permissions;
    std::size_t groups;
    std::size_t default_members;
  };
  // The rows must follow the catalogue's iteration order, since the loop walks both in step; for
  // example, core comes before core:app. Every entry must have a default group named default with
  // an empty description, and none may have a global scope schema.
  const std::vector<Row> rows = {
      {"core", 0, 0, 9},           {"core:app", 32, 0, 8},   {"core:event", 8, 0, 4},
      {"core:image", 10, 0, 5},    {"core:menu", 44, 0, 22}, {"core:path", 16, 0, 8},
      {"core:resources", 2, 0, 1}, {"core:tray", 24, 0, 12}, {"core:webview", 36, 0, 4},
      {"core:window", 158, 0, 28}, {"dialog", 10, 0, 3},     {"fs", 136, 155, 3},
      {"opener", 7, 0, 3},         {"shell", 10, 0, 1},
  };
  // The loop below advances an iterator once per row, so the sizes must agree first or it would
  // run past the end.
  ASSERT_EQ(catalogue().size(), rows.size());
  std::size_t permissions = 0;
  std::size_t groups = 0;
  auto it = catalogue().begin();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.key);
    EXPECT_EQ(it->first, row.key);
    EXPECT_EQ(it->second.permissions.size(), row.permissions);
    EXPECT_EQ(it->second.groups.size(), row.groups);
    // ASSERT because the next lines dereference default_group.
    ASSERT_TRUE(it->second.default_group.has_value());
    EXPECT_EQ(it->second.default_group->identifier, "default");
    EXPECT_EQ(it->second.default_group->description, "");
    EXPECT_EQ(it->second.default_group->members.size(), row.default_members);
    EXPECT_FALSE(it->second.global_scope_schema.has_value());
    permissions += it->second.permissions.size();
    groups += it->second.groups.size();
    ++it;
  }
  // The sums check the rows against each other: 493 permissions in all, and all 155 groups belong
  // to fs.
  EXPECT_EQ(permissions, 493u);
  EXPECT_EQ(groups, 155u);
}

TEST(Catalogue, DefaultGroupMembersInOrder) {
  // Default members are compared in order. core lists the default groups of its sub-entries by
  // full key; the other entries name their own permissions or groups.
  const std::vector<std::pair<std::string, Texts>> rows = {
      {"core",
       {"core:path:default", "core:event:default", "core:window:default", "core:webview:default",
        "core:app:default", "core:image:default", "core:resources:default", "core:menu:default",
        "core:tray:default"}},
      {"core:app",
       {"allow-version", "allow-name", "allow-toolkit-version", "allow-identifier",
        "allow-bundle-type", "allow-register-listener", "allow-remove-listener",
        "allow-supports-multiple-windows"}},
      {"core:event", {"allow-listen", "allow-unlisten", "allow-emit", "allow-emit-to"}},
      {"core:image",
       {"allow-new", "allow-from-bytes", "allow-from-path", "allow-rgba", "allow-size"}},
      {"core:menu",
       {"allow-new",
        "allow-append",
        "allow-prepend",
        "allow-insert",
        "allow-remove",
        "allow-remove-at",
        "allow-items",
        "allow-get",
        "allow-popup",
        "allow-create-default",
        "allow-set-as-app-menu",
        "allow-set-as-window-menu",
        "allow-text",
        "allow-set-text",
        "allow-is-enabled",
        "allow-set-enabled",
        "allow-set-accelerator",
        "allow-set-as-windows-menu-for-nsapp",
        "allow-set-as-help-menu-for-nsapp",
        "allow-is-checked",
        "allow-set-checked",
        "allow-set-icon"}},
      {"core:path",
       {"allow-resolve-directory", "allow-resolve", "allow-normalize", "allow-join",
        "allow-dirname", "allow-extname", "allow-basename", "allow-is-absolute"}},
      {"core:resources", {"allow-close"}},
      {"core:tray",
       {"allow-new", "allow-get-by-id", "allow-remove-by-id", "allow-set-icon", "allow-set-menu",
        "allow-set-tooltip", "allow-set-title", "allow-set-visible", "allow-set-temp-dir-path",
        "allow-set-icon-as-template", "allow-set-icon-with-as-template",
        "allow-set-show-menu-on-left-click"}},
      {"core:webview",
       {"allow-get-all-webviews", "allow-webview-position", "allow-webview-size",
        "allow-internal-toggle-devtools"}},
      {"core:window", {"allow-get-all-windows",    "allow-scale-factor",
                       "allow-inner-position",     "allow-outer-position",
                       "allow-inner-size",         "allow-outer-size",
                       "allow-is-fullscreen",      "allow-is-minimized",
                       "allow-is-maximized",       "allow-is-focused",
                       "allow-is-decorated",       "allow-is-resizable",
                       "allow-is-maximizable",     "allow-is-minimizable",
                       "allow-is-closable",        "allow-is-visible",
                       "allow-is-enabled",         "allow-title",
                       "allow-current-monitor",    "allow-primary-monitor",
                       "allow-monitor-from-point", "allow-available-monitors",
                       "allow-cursor-position",    "allow-theme",
                       "allow-is-always-on-top",   "allow-activity-name",
                       "allow-scene-identifier",   "allow-internal-toggle-maximize"}},
      {"dialog", {"allow-message", "allow-save", "allow-open"}},
      {"fs", {"create-app-specific-dirs", "read-app-specific-dirs-recursive", "deny-default"}},
      {"opener", {"allow-open-url", "allow-reveal-item-in-dir", "allow-default-urls"}},
      {"shell", {"allow-open"}},
  };
  // default_group is dereferenced without a check; EntriesWithTheirCountsInKeyOrder asserts that
  // every entry has one.
  for (const auto& [key, members] : rows) {
    SCOPED_TRACE(key);
    EXPECT_THAT(entry(key).default_group->members, ElementsAreArray(members));
  }
}

// The entries whose every permission follows the naming rule: all allow-
// permissions of the commands in order, then all deny- ones.
TEST(Catalogue, SingleCommandEntriesHoldBothPermissionsOfEveryCommandInByteOrder) {
  // Commands are listed in byte order, and permission_name builds each permission name from a
  // prefix and a command; for example, set_title gives allow-set-title and deny-set-title, as
  // CommandListsOfNamedPermissions confirms. opener, dialog and fs are absent because some of
  // their permissions break this rule.
  const std::vector<std::pair<std::string, Texts>> rows = {
      {"core:app",
       {"app_hide", "app_show", "bundle_type", "default_window_icon", "exit",
        "fetch_data_store_identifiers", "identifier", "name", "register_listener",
        "remove_data_store", "remove_listener", "set_app_theme", "set_dock_visibility",
        "supports_multiple_windows", "toolkit_version", "version"}},
      {"core:event", {"emit", "emit_to", "listen", "unlisten"}},
      {"core:image", {"from_bytes", "from_path", "new", "rgba", "size"}},
      {"core:menu",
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
      {"core:path",
       {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
        "resolve_directory"}},
      {"core:resources", {"close"}},
      {"core:tray",
       {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
        "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path",
        "set_title", "set_tooltip", "set_visible"}},
      {"core:webview",
       {"clear_all_browsing_data", "create_webview", "create_webview_window", "get_all_webviews",
        "internal_toggle_devtools", "print", "reparent", "set_webview_auto_resize",
        "set_webview_background_color", "set_webview_focus", "set_webview_position",
        "set_webview_size", "set_webview_zoom", "webview_close", "webview_hide", "webview_position",
        "webview_show", "webview_size"}},
      {"core:window",
       {"activity_name",
        "available_monitors",
        "center",
        "close",
        "create",
        "current_monitor",
        "cursor_position",
        "destroy",
        "get_all_windows",
        "hide",
        "inner_position",
        "inner_size",
        "internal_toggle_maximize",
        "is_always_on_top",
        "is_closable",
        "is_decorated",
        "is_enabled",
        "is_focused",
        "is_fullscreen",
        "is_maximizable",
        "is_maximized",
        "is_minimizable",
        "is_minimized",
        "is_resizable",
        "is_visible",
        "maximize",
        "minimize",
        "monitor_from_point",
        "outer_position",
        "outer_size",
        "primary_monitor",
        "request_user_attention",
        "scale_factor",
        "scene_identifier",
        "set_always_on_bottom",
        "set_always_on_top",
        "set_background_color",
        "set_badge_count",
        "set_badge_label",
        "set_closable",
        "set_content_protected",
        "set_cursor_grab",
        "set_cursor_icon",
        "set_cursor_position",
        "set_cursor_visible",
        "set_decorations",
        "set_effects",
        "set_enabled",
        "set_focus",
        "set_focusable",
        "set_fullscreen",
        "set_fullscreen_on_monitor",
        "set_icon",
        "set_ignore_cursor_events",
        "set_max_size",
        "set_maximizable",
        "set_min_size",
        "set_minimizable",
        "set_overlay_icon",
        "set_position",
        "set_progress_bar",
        "set_resizable",
        "set_shadow",
        "set_simple_fullscreen",
        "set_size",
        "set_size_constraints",
        "set_skip_taskbar",
        "set_theme",
        "set_title",
        "set_title_bar_style",
        "set_visible_on_all_workspaces",
        "show",
        "start_dragging",
        "start_resize_dragging",
        "theme",
        "title",
        "toggle_maximize",
        "unmaximize",
        "unminimize"}},
      {"shell", {"execute", "kill", "open", "spawn", "stdin_write"}},
  };
  for (const auto& [key, commands] : rows) {
    SCOPED_TRACE(key);
    Texts expected;
    for (const auto& command : commands) expected.push_back(permission_name("allow-", command));
    for (const auto& command : commands) expected.push_back(permission_name("deny-", command));
    // Compares the exact key sequence, so an extra permission, a missing one or a different order
    // all fail.
    EXPECT_THAT(keys(entry(key).permissions), ElementsAreArray(expected));
    // Each allow- permission allows exactly its own command and denies nothing; each deny-
    // permission is the mirror image.
    for (const auto& command : commands) {
      const auto& allow = permission(key, permission_name("allow-", command));
      EXPECT_THAT(allow.allowed_commands, ElementsAre(command));
      EXPECT_TRUE(allow.denied_commands.empty());
      const auto& deny = permission(key, permission_name("deny-", command));
      EXPECT_TRUE(deny.allowed_commands.empty());
      EXPECT_THAT(deny.denied_commands, ElementsAre(command));
      for (const auto* single : {&allow, &deny}) {
        // A single-command permission carries no scope, platform list, version or description.
        EXPECT_FALSE(single->scope_allow || single->scope_deny || single->platforms ||
                     single->version || single->description);
      }
    }
  }
}

TEST(Catalogue, LookupsAndIterationOrder) {
  // __app-acl__ is not a catalogue entry, and core holds only its default group.
  EXPECT_FALSE(catalogue().contains("__app-acl__"));
  EXPECT_TRUE(entry("core").permissions.empty());
  EXPECT_TRUE(entry("core").groups.empty());
  const Texts order = keys(catalogue());
  // at gives an iterator into order, so EXPECT_LT compares positions; a missing key yields end()
  // and compares as last.
  const auto at = [&](std::string_view key) { return std::find(order.begin(), order.end(), key); };
  EXPECT_LT(at("core"), at("core:app"));
  EXPECT_LT(at("core:window"), at("dialog"));
  // In fs, write-all exists only as a group and read-all only as a permission, so a lookup in the
  // wrong map finds nothing.
  EXPECT_FALSE(entry("fs").permissions.contains("write-all"));
  EXPECT_FALSE(entry("fs").groups.contains("read-all"));
}

// Absent and empty differ: a consumer that prints them must tell them apart.
TEST(Catalogue, DescriptionsAreEmptyOnGroupsAndAbsentOnPermissions) {
  for (const auto& [key, plugin] : catalogue()) {
    SCOPED_TRACE(key);
    // Group descriptions are present but empty, while permission descriptions and versions are
    // absent.
    EXPECT_EQ(plugin.default_group->description, "");
    for (const auto& [identifier, group] : plugin.groups) {
      // Each group and each permission repeats its own map key as its identifier.
      EXPECT_EQ(group.identifier, identifier);
      EXPECT_EQ(group.description, "") << identifier;
    }
    for (const auto& [identifier, entry] : plugin.permissions) {
      EXPECT_EQ(entry.identifier, identifier);
      EXPECT_FALSE(entry.description.has_value()) << identifier;
      EXPECT_FALSE(entry.version.has_value()) << identifier;
      // No identifier holds an underscore or a colon; permission names are formed with hyphens.
      EXPECT_EQ(identifier.find('_'), std::string::npos) << identifier;
      EXPECT_EQ(identifier.find(':'), std::string::npos) << identifier;
      // Every present list holds something.
      for (const auto* list : {&entry.scope_allow, &entry.scope_deny}) {
        if (*list) {
          EXPECT_FALSE((*list)->empty()) << identifier;
        }
      }
      if (entry.platforms) {
        EXPECT_FALSE(entry.platforms->empty()) << identifier;
      }
    }
  }
}

TEST(Catalogue, ScopeValuesAre155PathsAndFourAddresses) {
  // Every scope value is a one-key map keyed path or url. 155 hold a path and 4 hold a URL, and
  // the 4 URLs are exactly those of the opener's default URLs checked below.
  std::size_t paths = 0;
  std::size_t urls = 0;
  for (const auto& [key, plugin] : catalogue()) {
    for (const auto& [identifier, entry] : plugin.permissions) {
      for (const auto* list : {&entry.scope_allow, &entry.scope_deny}) {
        // Absent lists are skipped; a present list must hold only one-key maps, and the ASSERTs
        // end the test at the first other value.
        if (!*list) continue;
        for (const auto& value : **list) {
          // get_if yields null when a value is not a map, and the ASSERT turns that into a test
          // failure.
          const auto* map = std::get_if<fw::acl::ScopeMap>(&value.value);
          ASSERT_NE(map, nullptr) << identifier;
          ASSERT_EQ(map->size(), 1u) << identifier;
          if (!value.text_at("path").empty()) ++paths;
          if (!value.text_at("url").empty()) ++urls;
        }
      }
    }
  }
  // Outside fs, no permission has a path scope, as
  // OnlyTheDefaultUrlsOfTheOpenerCarryAScopeOutsideFs checks, so all 155 paths come from fs.
  EXPECT_EQ(paths, 155u);
  EXPECT_EQ(urls, 4u);
}

struct CommandCase {
  std::string entry;
  std::string identifier;
  Texts allowed;
  Texts denied;
};

TEST(Catalogue, CommandListsOfNamedPermissions) {
  // dialog's ask, confirm and message permissions all govern the one message command.
  // allow-write-file also allows open and write, while deny-write-file denies only write_file.
  // allow-read-text-file-lines also allows its _next command. scope, allow-default-urls and the
  // two webview-data denials name no command and carry only scopes.
  const std::vector<CommandCase> cases = {
      {"core:event", "allow-emit-to", {"emit_to"}, {}},
      {"core:event", "deny-emit-to", {}, {"emit_to"}},
      {"core:window", "allow-set-title", {"set_title"}, {}},
      {"core:window", "deny-set-title", {}, {"set_title"}},
      {"core:window", "deny-is-always-on-top", {}, {"is_always_on_top"}},
      {"core:window", "allow-set-visible-on-all-workspaces", {"set_visible_on_all_workspaces"}, {}},
      {"core:window", "allow-set-fullscreen-on-monitor", {"set_fullscreen_on_monitor"}, {}},
      {"core:window", "allow-toggle-maximize", {"toggle_maximize"}, {}},
      {"core:window", "allow-internal-toggle-maximize", {"internal_toggle_maximize"}, {}},
      {"dialog", "allow-ask", {"message"}, {}},
      {"dialog", "allow-confirm", {"message"}, {}},
      {"dialog", "allow-message", {"message"}, {}},
      {"dialog", "allow-open", {"open"}, {}},
      {"dialog", "allow-save", {"save"}, {}},
      {"dialog", "deny-ask", {}, {"message"}},
      {"dialog", "deny-confirm", {}, {"message"}},
      {"dialog", "deny-message", {}, {"message"}},
      {"dialog", "deny-open", {}, {"open"}},
      {"dialog", "deny-save", {}, {"save"}},
      {"opener", "allow-default-urls", {}, {}},
      {"opener", "allow-open-path", {"open_path"}, {}},
      {"opener", "allow-open-url", {"open_url"}, {}},
      {"opener", "allow-reveal-item-in-dir", {"reveal_item_in_dir"}, {}},
      {"opener", "deny-open-path", {}, {"open_path"}},
      {"opener", "deny-open-url", {}, {"open_url"}},
      {"opener", "deny-reveal-item-in-dir", {}, {"reveal_item_in_dir"}},
      {"fs", "allow-write-file", {"write_file", "open", "write"}, {}},
      {"fs", "deny-write-file", {}, {"write_file"}},
      {"fs",
       "allow-read-text-file-lines",
       {"read_text_file_lines", "read_text_file_lines_next"},
       {}},
      {"fs", "deny-read-text-file-lines", {}, {"read_text_file_lines"}},
      {"fs", "allow-read-text-file-lines-next", {"read_text_file_lines_next"}, {}},
      {"fs",
       "read-all",
       {"read_dir", "read_file", "read", "open", "read_text_file", "read_text_file_lines",
        "read_text_file_lines_next", "seek", "stat", "lstat", "fstat", "exists", "watch",
        "unwatch"},
       {}},
      {"fs", "read-dirs", {"read_dir", "stat", "lstat", "fstat", "exists"}, {}},
      {"fs",
       "read-files",
       {"read_file", "read", "open", "read_text_file", "read_text_file_lines",
        "read_text_file_lines_next", "seek", "stat", "lstat", "fstat", "exists"},
       {}},
      {"fs", "read-meta", {"read_dir", "stat", "lstat", "fstat", "exists", "size"}, {}},
      {"fs", "scope", {}, {}},
      {"fs", "deny-webview-data-linux", {}, {}},
      {"fs", "deny-webview-data-windows", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry + " " + c.identifier);
    // permission aborts if the identifier is missing, so every listed case must exist in its
    // entry.
    const auto& p = permission(c.entry, c.identifier);
    // Both command lists are compared exactly and in order, so an extra command in either one
    // fails the case.
    EXPECT_THAT(p.allowed_commands, ElementsAreArray(c.allowed));
    EXPECT_THAT(p.denied_commands, ElementsAreArray(c.denied));
  }
  // Only the read bundle "read-meta" allows "size"; "read-all" alone watches.
  for (const char* bundle : {"read-all", "read-dirs", "read-files", "read-meta"}) {
    const auto& allowed = permission("fs", bundle).allowed_commands;
    const auto has = [&](std::string_view c) {
      return std::find(allowed.begin(), allowed.end(), c) != allowed.end();
    };
    EXPECT_EQ(has("size"), std::string_view(bundle) == "read-meta") << bundle;
    EXPECT_EQ(has("watch") && has("unwatch"), std::string_view(bundle) == "read-all") << bundle;
    // read-files is the only bundle without read_dir.
    EXPECT_EQ(has("read_dir"), std::string_view(bundle) != "read-files") << bundle;
  }
}

TEST(Catalogue, OnlyTheDefaultUrlsOfTheOpenerCarryAScopeOutsideFs) {
  // fs is skipped because its scope and platform permissions are checked separately. Everywhere
  // else, only allow-default-urls has an allow scope, and no permission has a deny scope or a
  // platform list.
  for (const auto& [key, plugin] : catalogue()) {
    if (key == "fs") continue;
    for (const auto& [identifier, p] : plugin.permissions) {
      const bool expected = key == "opener" && identifier == "allow-default-urls";
      EXPECT_EQ(p.scope_allow.has_value(), expected) << key << " " << identifier;
      EXPECT_FALSE(p.scope_deny.has_value()) << key << " " << identifier;
      EXPECT_FALSE(p.platforms.has_value()) << key << " " << identifier;
    }
  }
  // The four URL patterns, in the order they are stored.
  EXPECT_THAT(texts_at(*permission("opener", "allow-default-urls").scope_allow, "url"),
              ElementsAre("mailto:*", "tel:*", "http://*", "https://*"));
}

// The 27 fs commands in byte order, each with an allow- and a deny- permission: 54 of fs's 136
// permissions. The other 82 are the 2 webview-data denials, 5 bundles and 75 scope permissions.
const Texts kFsCommands = {"copy_file",
                           "create",
                           "exists",
                           "fstat",
                           "ftruncate",
                           "lstat",
                           "mkdir",
                           "open",
                           "read",
                           "read_dir",
                           "read_file",
                           "read_text_file",
                           "read_text_file_lines",
                           "read_text_file_lines_next",
                           "remove",
                           "rename",
                           "seek",
                           "size",
                           "start_accessing_security_scoped_resource",
                           "stat",
                           "stop_accessing_security_scoped_resource",
                           "truncate",
                           "unwatch",
                           "watch",
                           "write",
                           "write_file",
                           "write_text_file"};

// The 25 folder words behind the scope- permissions and the allow- groups: 25 × 3 scope
// permissions and 25 × 6 groups.
const Texts kFolderWords = {"app",      "appcache",  "appconfig", "appdata",  "applocaldata",
                            "applog",   "audio",     "cache",     "config",   "data",
                            "desktop",  "document",  "download",  "exe",      "font",
                            "home",     "localdata", "log",       "picture",  "public",
                            "resource", "runtime",   "temp",      "template", "video"};

TEST(FsCatalogue, PermissionsInConstructionOrder) {
  // Builds the expected order: all allow- permissions, then the deny- ones, then the five bundles,
  // then three scope permissions for each folder word.
  Texts expected;
  for (const auto& c : kFsCommands) expected.push_back(permission_name("allow-", c));
  for (const auto& c : kFsCommands) {
    // The webview-data denials are pushed just before deny-write, so they sit between deny-watch
    // and deny-write.
    if (c == "write") {
      expected.push_back("deny-webview-data-linux");
      expected.push_back("deny-webview-data-windows");
    }
    expected.push_back(permission_name("deny-", c));
  }
  for (const char* bundle : {"read-all", "read-dirs", "read-files", "read-meta", "scope"}) {
    expected.push_back(bundle);
  }
  // For example, home gives scope-home, scope-home-index and scope-home-recursive.
  for (const auto& word : kFolderWords) {
    expected.push_back("scope-" + word);
    expected.push_back("scope-" + word + "-index");
    expected.push_back("scope-" + word + "-recursive");
  }
  EXPECT_THAT(keys(entry("fs").permissions), ElementsAreArray(expected));

  const Texts order = keys(entry("fs").permissions);
  const auto at = [&](std::string_view key) { return std::find(order.begin(), order.end(), key); };
  // Spot checks of that order: a word's three scope permissions come before those of a longer word
  // that starts with it, as app comes before appcache.
  EXPECT_LT(at("scope-app-recursive"), at("scope-appcache"));
  EXPECT_LT(at("deny-watch"), at("deny-webview-data-linux"));
  EXPECT_LT(at("deny-webview-data-linux"), at("deny-write"));
}

TEST(FsCatalogue, ScopeListsOfTheFolderAndDataPermissions) {
  struct Case {
    std::string identifier;
    Texts allow;  // paths of scope_allow; empty: the list is absent
    Texts deny;   // paths of scope_deny; empty: the list is absent
    // The one platform expected in the list, or none when the list must be absent.
    std::optional<fw::acl::Platform> platform;
  };
  const std::vector<Case> cases = {
      {"scope-exe-index", {"$EXE"}, {}, {}},
      {"scope-desktop", {"$DESKTOP", "$DESKTOP/*"}, {}, {}},
      {"scope-home-recursive", {"$HOME", "$HOME/**"}, {}, {}},
      {"scope-applocaldata", {"$APPLOCALDATA", "$APPLOCALDATA/*"}, {}, {}},
      {"scope-app",
       {"$APPCONFIG", "$APPCONFIG/*", "$APPDATA", "$APPDATA/*", "$APPLOCALDATA", "$APPLOCALDATA/*",
        "$APPCACHE", "$APPCACHE/*", "$APPLOG", "$APPLOG/*"},
       {},
       {}},
      {"scope-app-index",
       {"$APPCONFIG", "$APPDATA", "$APPLOCALDATA", "$APPCACHE", "$APPLOG"},
       {},
       {}},
      {"scope-app-recursive",
       {"$APPCONFIG", "$APPCONFIG/**", "$APPDATA", "$APPDATA/**", "$APPLOCALDATA",
        "$APPLOCALDATA/**", "$APPCACHE", "$APPCACHE/**", "$APPLOG", "$APPLOG/**"},
       {},
       {}},
      {"deny-webview-data-linux",
       {},
       {"$APPLOCALDATA/CacheStorage/**", "$APPLOCALDATA/cookies",
        "$APPLOCALDATA/hsts-storage.sqlite", "$APPLOCALDATA/serviceworkers/**",
        "$APPLOCALDATA/WebKitCache/**", "$APPLOCALDATA/databases/**",
        "$APPLOCALDATA/localstorage/**", "$APPLOCALDATA/mediakeys/**", "$APPLOCALDATA/storage/**"},
       fw::acl::Platform::Linux},
      {"deny-webview-data-windows", {}, {"$APPLOCALDATA/EBWebView/**"}, fw::acl::Platform::Windows},
      {"scope", {}, {}, {}},
      {"allow-mkdir", {}, {}, {}},
      {"read-all", {}, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.identifier);
    const auto& p = permission("fs", c.identifier);
    // ASSERT ends the case when presence differs, before the list is dereferenced.
    ASSERT_EQ(p.scope_allow.has_value(), !c.allow.empty());
    if (p.scope_allow) {
      EXPECT_THAT(texts_at(*p.scope_allow, "path"), ElementsAreArray(c.allow));
    }
    ASSERT_EQ(p.scope_deny.has_value(), !c.deny.empty());
    if (p.scope_deny) {
      EXPECT_THAT(texts_at(*p.scope_deny, "path"), ElementsAreArray(c.deny));
    }
    // The platform list is compared with ElementsAre, so it must hold exactly that one platform.
    ASSERT_EQ(p.platforms.has_value(), c.platform.has_value());
    if (c.platform) {
      EXPECT_THAT(*p.platforms, ElementsAre(*c.platform));
    }
  }
}

TEST(FsCatalogue, GroupsInOrderWithTheirMembers) {
  struct Row {
    std::string ending;
    std::string access;
    std::string scope_ending;
  };
  // Each folder word yields six groups, each pairing an access permission with one of that word's
  // scope permissions. For example, home with -read-recursive gives allow-home-read-recursive =
  // {read-all, scope-home-recursive}, while -read and -write pair with the plain scope.
  const std::vector<Row> rows = {
      {"-meta", "read-meta", "-index"}, {"-meta-recursive", "read-meta", "-recursive"},
      {"-read", "read-all", ""},        {"-read-recursive", "read-all", "-recursive"},
      {"-write", "write-all", ""},      {"-write-recursive", "write-all", "-recursive"},
  };
  std::vector<std::pair<std::string, Texts>> expected;
  // 150 per-word groups: 25 words × 6 rows, word by word in the row order shown.
  for (const auto& word : kFolderWords) {
    for (const Row& row : rows) {
      expected.push_back(
          {"allow-" + word + row.ending, {row.access, "scope-" + word + row.scope_ending}});
    }
  }
  // Five groups follow the per-word ones: 25 × 6 + 5 = 155.
  expected.push_back({"create-app-specific-dirs", {"allow-mkdir", "scope-app-index"}});
  expected.push_back({"deny-default", {"deny-webview-data-linux", "deny-webview-data-windows"}});
  expected.push_back(
      {"read-app-specific-dirs-recursive",
       {"allow-read-dir", "allow-read-file", "allow-read-text-file", "allow-read-text-file-lines",
        "allow-read-text-file-lines-next", "allow-exists", "scope-app-recursive"}});
  // Ten allow- permissions, each named after a write command listed in kFsCommands.
  const Texts write_all = {"allow-mkdir",          "allow-create", "allow-copy-file",
                           "allow-remove",         "allow-rename", "allow-truncate",
                           "allow-ftruncate",      "allow-write",  "allow-write-file",
                           "allow-write-text-file"};
  expected.push_back({"write-all", write_all});
  // write-files is write-all without allow-mkdir; write-all is itself a group, so the -write
  // groups nest it one level down.
  expected.push_back({"write-files", Texts(write_all.begin() + 1, write_all.end())});

  const auto& groups = entry("fs").groups;
  // The sizes must match first, so walking both sequences in step below cannot run past the end of
  // groups.
  ASSERT_EQ(groups.size(), expected.size());
  auto it = groups.begin();
  for (const auto& [identifier, members] : expected) {
    EXPECT_EQ(it->first, identifier);
    EXPECT_THAT(it->second.members, ElementsAreArray(members)) << identifier;
    ++it;
  }
  // allow-app-meta comes from the first folder word and the first row, and write-files is last.
  EXPECT_EQ(groups.begin()->first, "allow-app-meta");
  EXPECT_EQ(groups.rbegin()->first, "write-files");
  // Groups nest one level at most; none holds "write-files".
  for (const auto& [identifier, group] : groups) {
    for (const auto& member : group.members) {
      EXPECT_NE(member, "write-files") << identifier;
      // A member that is itself a group may contain only permissions; for example,
      // allow-home-write holds write-all, whose members are all allow- permissions.
      if (groups.contains(member)) {
        // None of such a member's own members may be a group, which caps nesting at one level.
        for (const auto& inner : groups.at(member).members) {
          EXPECT_FALSE(groups.contains(inner)) << identifier << " > " << member;
        }
      }
    }
  }
}

}  // namespace
}  // namespace pexo::acl_test
