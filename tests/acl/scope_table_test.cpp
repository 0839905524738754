// What the global scope lists admit once the folder variables stand for real
// folders, matched the way the fs and opener plug-ins match them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/acl/scope_lists.hpp"
#include "glob/glob.hpp"
#include "permission_data.hpp"

namespace pexo::acl_test {
namespace {

using fw::acl::Platform;

// "$APPLOCALDATA/x" with the variable replaced by its folder.
std::string resolved(std::string_view pattern) {
  // APPDATA and APPLOCALDATA share one folder here. No variable is a prefix of another, so the
  // first starts_with match is the only one.
  const std::vector<std::pair<std::string_view, std::string_view>> folders = {
      {"$APPCONFIG", "/home/u/.config/app"},         {"$APPDATA", "/home/u/.local/share/app"},
      {"$APPLOCALDATA", "/home/u/.local/share/app"}, {"$APPCACHE", "/home/u/.cache/app"},
      {"$APPLOG", "/home/u/.local/share/app/logs"},
  };
  for (const auto& [variable, folder] : folders) {
    if (pattern.starts_with(variable)) {
      return std::string(folder) + std::string(pattern.substr(variable.size()));
    }
  }
  // An unknown variable fails the test but still returns the raw text, so matching goes on.
  ADD_FAILURE() << "no folder for " << pattern;
  return std::string(pattern);
}

// Only "path" values have folder variables to resolve; other keys compile as written. Every
// pattern tried must compile, and the search stops at the first match, so patterns after it go
// unchecked.
bool any_matches(const std::vector<fw::acl::ScopeValue>& values, std::string_view key,
                 std::string_view target, glob::Flavor flavor) {
  for (const auto& value : values) {
    const std::string text =
        key == "path" ? resolved(value.text_at(key)) : std::string(value.text_at(key));
    const auto pattern = glob::Pattern::compile(text, flavor);
    EXPECT_TRUE(pattern.has_value()) << text;
    if (pattern && pattern->matches(target)) return true;
  }
  return false;
}

// A deny match outweighs any allow match.
bool path_admitted(Platform platform, std::string_view path) {
  const auto& lists = fw::acl::scope_lists_for(expanded(platform).global_scopes, "fs");
  // Deny is tested first, so a path under both lists is refused.
  return !any_matches(lists.deny, "path", path, glob::Flavor::path) &&
         any_matches(lists.allow, "path", path, glob::Flavor::path);
}

TEST(GlobalScopes, FsAdmitsTheApplicationFoldersButNotTheWebviewsData) {
  struct Case {
    std::string path;
    bool windows;
    bool linux_build;
  };
  // The two flags give the expected answer on Windows and Linux. EBWebView is refused only on
  // Windows, in any letter case. cookies, WebKitCache and storage are refused only on Linux.
  // cookies-backup passes on both, so that deny entry is not a bare prefix. Paths outside the app
  // folders pass on neither.
  const std::vector<Case> cases = {
      {"/home/u/.config/app", true, true},
      {"/home/u/.config/app/settings.json", true, true},
      {"/home/u/.local/share/app/notes/a.txt", true, true},
      {"/home/u/.cache/app/x/y/z", true, true},
      {"/home/u/.local/share/app/logs/today.log", true, true},
      {"/home/u/.local/share/app/EBWebView/Default/Cookies", false, true},
      {"/home/u/.local/share/app/ebwebview/x", false, true},  // letters match in any case
      {"/home/u/.local/share/app/cookies", true, false},
      {"/home/u/.local/share/app/WebKitCache/Version 16/x", true, false},
      {"/home/u/.local/share/app/storage/a/b", true, false},
      {"/home/u/.local/share/app/cookies-backup", true, true},
      {"/home/u/.config/other/settings.json", false, false},
      {"/home/u/.ssh/id_ed25519", false, false},
      {"/etc/passwd", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(path_admitted(Platform::Windows, c.path), c.windows) << c.path;
    EXPECT_EQ(path_admitted(Platform::Linux, c.path), c.linux_build) << c.path;
  }
}

TEST(GlobalScopes, OpenerAdmitsMailTelephoneAndWebAddressesOnly) {
  // The opener lists are read from the Linux expansion only.
  const auto& lists = fw::acl::scope_lists_for(expanded(Platform::Linux).global_scopes, "opener");
  const std::vector<std::pair<std::string, bool>> cases = {
      {"mailto:someone@example.com", true},
      {"tel:+821012345678", true},
      {"https://example.com/a/b?c=d#e", true},
      {"http://localhost:3000/", true},
      {"ftp://example.com/file", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"HTTPS://example.com/", false},  // address patterns are case-sensitive
  };
  for (const auto& [address, admitted] : cases) {
    // Addresses are matched with label patterns, not path patterns, as the opener plug-in does.
    EXPECT_EQ(any_matches(lists.allow, "url", address, glob::Flavor::label), admitted) << address;
  }
  EXPECT_TRUE(lists.deny.empty());
}

TEST(GlobalScopes, ANameWithoutAnEntryGivesTwoEmptyLists) {
  // The empty name is included to show that a missing lookup key is not an error.
  for (const char* name : {"shell", "dialog", "__app-acl__", ""}) {
    const auto& lists = fw::acl::scope_lists_for(expanded(Platform::Linux).global_scopes, name);
    EXPECT_TRUE(lists.allow.empty()) << name;
    EXPECT_TRUE(lists.deny.empty()) << name;
  }
  // The same lookup still finds fs, so the empty results above are not an empty table.
  EXPECT_EQ(fw::acl::scope_lists_for(expanded(Platform::Linux).global_scopes, "fs").allow.size(),
            15u);
}

}  // namespace
}  // namespace pexo::acl_test
