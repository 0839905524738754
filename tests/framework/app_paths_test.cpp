/*
 * Tests that app_paths names the config, data, local data, cache and log folders after the
 * identifier under the XDG base folders. It falls back to HOME when those are unusable, refuses
 * identifiers that are not one plain folder name, and reads the real environment when no lookup is
 * given.
 */
#include "framework/core/app_paths.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <map>

namespace pexo::fw {
namespace {

// Looks names up in a fixed map; a name present with an empty value returns "" rather than
// nullopt, which lets the fallback test tell empty from unset.
EnvironmentLookup fake(std::map<std::string, std::string> variables) {
  return [variables = std::move(variables)](std::string_view name) -> std::optional<std::string> {
    const auto found = variables.find(std::string(name));
    if (found == variables.end()) return std::nullopt;
    return found->second;
  };
}

TEST(AppPaths, NamesTheFoldersAfterTheIdentifierUnderTheXdgHomes) {
  const auto paths = app_paths("com.example.app", fake({{"HOME", "/home/u"},
                                                        {"XDG_CONFIG_HOME", "/x/config"},
                                                        {"XDG_DATA_HOME", "/x/data"},
                                                        {"XDG_CACHE_HOME", "/x/cache"}}));
  ASSERT_TRUE(paths) << paths.error().message;
  EXPECT_EQ(paths->config, "/x/config/com.example.app");
  EXPECT_EQ(paths->data, "/x/data/com.example.app");
  // local_data and data resolve to the same folder, and log lies inside data.
  EXPECT_EQ(paths->local_data, "/x/data/com.example.app");
  EXPECT_EQ(paths->cache, "/x/cache/com.example.app");
  EXPECT_EQ(paths->log, "/x/data/com.example.app/logs");
}

TEST(AppPaths, FallsBackToHomeForUnsetEmptyOrRelativeXdgValues) {
  const auto paths = app_paths(
      "id",
      fake({{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", ""}, {"XDG_DATA_HOME", "relative/data"}}));
  ASSERT_TRUE(paths) << paths.error().message;
  EXPECT_EQ(paths->config, "/home/u/.config/id");
  EXPECT_EQ(paths->data, "/home/u/.local/share/id");
  EXPECT_EQ(paths->cache, "/home/u/.cache/id");
  EXPECT_EQ(paths->log, "/home/u/.local/share/id/logs");
}

TEST(AppPaths, RefusesIdentifiersThatAreNoPlainFolderName) {
  for (const std::string_view identifier :
       {std::string_view(""), std::string_view("."), std::string_view(".."),
        std::string_view("a/b"), std::string_view("/abs"), std::string_view("a\0b", 3)}) {
    const auto paths = app_paths(identifier, fake({{"HOME", "/home/u"}}));
    EXPECT_FALSE(paths) << identifier;
  }
}

TEST(AppPaths, ReadsTheProcessEnvironment) {
  ASSERT_EQ(setenv("XDG_CONFIG_HOME", "/env/config", 1), 0);
  ASSERT_EQ(setenv("XDG_DATA_HOME", "/env/data", 1), 0);
  ASSERT_EQ(setenv("XDG_CACHE_HOME", "/env/cache", 1), 0);
  const auto paths = app_paths("com.example.app");
  // The variables are unset before any assertion, so a failure does not leave them set for later
  // tests in the same process.
  unsetenv("XDG_CONFIG_HOME");
  unsetenv("XDG_DATA_HOME");
  unsetenv("XDG_CACHE_HOME");
  ASSERT_TRUE(paths) << paths.error().message;
  EXPECT_EQ(paths->config, "/env/config/com.example.app");
  EXPECT_EQ(paths->local_data, "/env/data/com.example.app");
  EXPECT_EQ(paths->cache, "/env/cache/com.example.app");
}

}  // namespace
}  // namespace pexo::fw
