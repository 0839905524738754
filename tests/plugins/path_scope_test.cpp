// The fs scope: the program's "fs" lists over the application's folders, as written and as the
// system resolves them (links, ".."), on real files in a temporary home.
#include "framework/plugins/path_scope.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "framework/acl/permission_authority.hpp"
#include "framework/plugins/fs_scope.hpp"
#include "framework/plugins/path_resolution.hpp"
#include "manifest/permissions/permission_tables.hpp"
#include "plugin_harness.hpp"

namespace pexo::plugins_test {
namespace {

namespace fs = std::filesystem;

// The authority is filled once from the program's permission tables and kept in a function-local
// static. The returned reference into its global "fs" lists therefore stays valid for the whole
// run.
const fw::acl::ScopeLists& program_fs_lists() {
  static const fw::acl::PermissionAuthority authority = [] {
    fw::acl::PermissionAuthority filled;
    manifest::fill_permission_authority(filled);
    return filled;
  }();
  return fw::acl::scope_lists_for(authority.global_scopes, "fs");
}

// $APPDATA and $APPLOCALDATA name the same folder, and $APPLOG lies inside it. The denials below
// $APPLOCALDATA therefore also cut into $APPDATA.
const fw::plugins::FolderVariables folders = {
    {"$APPCONFIG", "/home/u/.config/app"},         {"$APPDATA", "/home/u/.local/share/app"},
    {"$APPLOCALDATA", "/home/u/.local/share/app"}, {"$APPCACHE", "/home/u/.cache/app"},
    {"$APPLOG", "/home/u/.local/share/app/logs"},
};

// The denied names match whole path components. "cookies" and "WebKitCache" are refused, but
// "cookies-backup" and "WebKitCacheX" are admitted.
TEST(PathScope, TheProgramsListsAdmitTheAppFoldersButNotTheWebviewsData) {
  const auto scope = fw::plugins::PathScope::create(program_fs_lists(), folders);
  ASSERT_TRUE(scope) << scope.error().message;
  const std::pair<std::string, bool> cases[] = {
      {"/home/u/.config/app", true},
      {"/home/u/.config/app/settings.json", true},
      {"/home/u/.local/share/app", true},
      {"/home/u/.local/share/app/notes/2024/a.txt", true},
      {"/home/u/.cache/app/x/y/z", true},
      {"/home/u/.local/share/app/logs/today.log", true},
      {"/home/u/.local/share/app/cookies-backup", true},
      {"/home/u/.local/share/app/WebKitCacheX/a", true},
      // The webview's own data below $APPLOCALDATA, although "$APPLOCALDATA/**" admits it.
      {"/home/u/.local/share/app/cookies", false},
      {"/home/u/.local/share/app/hsts-storage.sqlite", false},
      {"/home/u/.local/share/app/CacheStorage/a/b", false},
      {"/home/u/.local/share/app/serviceworkers/x", false},
      {"/home/u/.local/share/app/WebKitCache/Version 16/x", false},
      {"/home/u/.local/share/app/databases/indexeddb/x", false},
      {"/home/u/.local/share/app/localstorage/pexo_localhost_0.localstorage", false},
      {"/home/u/.local/share/app/mediakeys/x", false},
      {"/home/u/.local/share/app/storage/a", false},
      // Neighbours of an allowed folder are no part of it.
      {"/home/u/.local/share/app2/x", false},
      {"/home/u/.local/share/app\\..\\secret", false},
      {"/home/u/.local/share/APP/x", false},
      {"/home/u/.local/share", false},
      {"/home/u/.ssh/id_ed25519", false},
      {"/etc/passwd", false},
  };
  for (const auto& [path, admitted] : cases) {
    EXPECT_EQ(scope->admits(path), admitted) << path;
  }
}

// Each case builds a list with one allow entry and expects creation to fail with a message
// containing the given text.
TEST(PathScope, AnUnknownVariableOrABadPatternDoesNotConvert) {
  const std::pair<std::string, std::string> cases[] = {
      {"$HOME/**", "unknown folder variable $HOME"},
      {"$APPDATA/a**", "is invalid"},
  };
  for (const auto& [pattern, error] : cases) {
    fw::acl::ScopeLists lists;
    lists.allow.push_back(fw::acl::ScopeValue::entry("path", pattern));
    const auto scope = fw::plugins::PathScope::create(lists, folders);
    ASSERT_FALSE(scope) << pattern;
    EXPECT_NE(scope.error().message.find(error), std::string::npos) << scope.error().message;
  }
}

// Works on the text alone. A ".." at the root stays at the root, so "/../../x" gives "/x" and
// "/a/.." gives "/".
TEST(NormalAbsolute, DropsDotsAndEmptyComponentsAndRefusesRelativePaths) {
  const std::pair<std::string, std::string> cases[] = {
      {"/", "/"},         {"//a///b/", "/a/b"}, {"/a/./b/.", "/a/b"}, {"/a/b/../c", "/a/c"},
      {"/../../x", "/x"}, {"/a/..", "/"},
  };
  for (const auto& [path, normal] : cases) {
    EXPECT_EQ(fw::plugins::normal_absolute(path), normal) << path;
  }
  for (const std::string& bad :
       std::vector<std::string>{"", "a/b", "./x", std::string("/a\0b", 4)}) {
    EXPECT_FALSE(fw::plugins::normal_absolute(bad)) << bad;
  }
}

class FsScopeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Config, data and cache lie under the temporary root. Local data is the same folder as data,
    // and logs lie inside it.
    paths.config = root.path() / "config" / "app";
    paths.data = root.path() / "data" / "app";
    paths.local_data = paths.data;
    paths.cache = root.path() / "cache" / "app";
    paths.log = paths.data / "logs";
    fs::create_directories(paths.data / "notes");
    // `outside` is a sibling of the app folders, so anything that reaches it has left the scope.
    fs::create_directories(outside / "sub");
    std::ofstream(paths.data / "notes" / "a.txt") << "a";
    std::ofstream(outside / "secret.txt") << "secret";
    std::ofstream(outside / "x") << "x";
  }

  [[nodiscard]] fw::plugins::FsScope scope() const {
    auto made = fw::plugins::FsScope::create(program_fs_lists(), paths);
    EXPECT_TRUE(made) << made.error().message;
    return std::move(*made);
  }

  TempFolder root;
  fs::path outside = root.path() / "outside";
  fw::AppPaths paths;
};

// check resolves links and ".." the way the system would and answers the real path. For example,
// "notes-link/a.txt" comes back as "notes/a.txt". A ".." after a missing name is refused.
TEST_F(FsScopeTest, LinksAndDotDotAreFollowedAsTheSystemWouldBeforeMatching) {
  const fs::path data = paths.data;
  fs::create_symlink(outside, data / "out");                   // leads outside
  fs::create_symlink(outside / "sub", data / "down");          // "down/.." is outside
  fs::create_symlink(data / "notes", data / "notes-link");     // stays inside
  fs::create_symlink(outside / "secret.txt", data / "s.txt");  // a file outside
  fs::create_symlink(data / "missing", data / "dangling");
  fs::create_symlink(data / "localstorage", data / "ls");  // into the denied data
  fs::create_directories(data / "localstorage");

  struct Case {
    fs::path path;
    std::optional<fs::path> opened;  // none: refused
  };
  const Case cases[] = {
      {data / "notes" / "a.txt", data / "notes" / "a.txt"},
      {data / "notes-link" / "a.txt", data / "notes" / "a.txt"},
      {data / "new" / "file.txt", data / "new" / "file.txt"},  // need not exist yet
      {data / "notes" / ".." / "notes" / "a.txt", data / "notes" / "a.txt"},
      {data / "out" / "secret.txt", std::nullopt},
      {data / "s.txt", std::nullopt},
      {data / "down" / ".." / "x", std::nullopt},  // the link's parent, not "data"
      {data / ".." / ".." / "outside" / "secret.txt", std::nullopt},
      {data / "nope" / ".." / ".." / ".." / "outside" / "x", std::nullopt},
      {data / "new" / ".." / "s.txt", std::nullopt},  // ".." below a missing name
      {data / "new" / ".." / "notes" / "a.txt", std::nullopt},
      {data / "dangling", std::nullopt},
      {data / "dangling" / "new", std::nullopt},
      {data / "ls" / "x", std::nullopt},
      {fs::path("notes/a.txt"), std::nullopt},
  };
  // Each path that passes the check must come back as the resolved path listed in its case.
  const auto checker = scope();
  for (const auto& c : cases) {
    const auto checked = checker.check(c.path.string());
    if (c.opened) {
      EXPECT_EQ(checked, c.opened->string()) << c.path;
    } else {
      EXPECT_FALSE(checked) << c.path << " -> " << checked.value_or("");
    }
  }
  // The refusal message names the path as it was given, not what it resolves to.
  const auto refused = checker.check((data / "out" / "secret.txt").string());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "forbidden path: " + (data / "out" / "secret.txt").string());
}

// The data folder is configured through a link. A check through that link still matches and
// answers the real path under the root, so the scope's own folders are resolved too.
TEST_F(FsScopeTest, AHomeReachedThroughALinkStillMatches) {
  const fs::path linked = root.path() / "linked-home";
  fs::create_symlink(root.path() / "data", linked);
  fw::AppPaths through = paths;
  through.data = through.local_data = linked / "app";
  const auto made = fw::plugins::FsScope::create(program_fs_lists(), through);
  ASSERT_TRUE(made);
  EXPECT_EQ(made->check((linked / "app" / "notes" / "a.txt").string()),
            (paths.data / "notes" / "a.txt").string());
}

// The check resolves the path, but opening must walk it again without following links. A folder
// swapped for a link in between is then refused instead of read.
TEST_F(FsScopeTest, OpeningRefusesALinkPutInPlaceAfterTheCheck) {
  const fs::path folder = paths.data / "swap";
  fs::create_directories(folder);
  std::ofstream(folder / "f.txt") << "mine";
  const auto checked = scope().check((folder / "f.txt").string());
  ASSERT_TRUE(checked);
  // The folder is swapped for a link to the outside between check and open.
  fs::rename(folder, paths.data / "swapped");
  fs::create_symlink(outside, folder);
  std::ofstream(outside / "f.txt") << "theirs";
  const auto opened = fw::plugins::open_without_links(*checked, O_RDONLY);
  ASSERT_FALSE(opened);
  // The error message names the checked path.
  EXPECT_NE(opened.error().message.find(*checked), std::string::npos);
}

}  // namespace
}  // namespace pexo::plugins_test
