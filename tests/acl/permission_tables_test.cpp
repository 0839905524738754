// The tables the program is built with equal the generator's expansion of the
// capability for the platform it is built for.
#include "manifest/permissions/permission_tables.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <variant>

#include "manifest/permissions/table_building.hpp"
#include "permission_data.hpp"

namespace pexo::acl_test {
namespace {

using ::testing::ElementsAreArray;

// Turns a built grant into the generator's spec form for comparison. It expects every window and
// webview pattern to be a label pattern and no scope reference, because the spec holds only the
// pattern texts and origin. A grant without a remote origin leaves remote_origin at its default.
fw::acl::GrantSpec as_spec(const fw::acl::CommandGrant& grant) {
  fw::acl::GrantSpec spec;
  if (const auto* remote = std::get_if<fw::acl::RemoteOrigin>(&grant.origin)) {
    spec.remote_origin = remote->text;
  }
  for (const auto& pattern : grant.window_patterns) {
    EXPECT_EQ(pattern.flavor(), glob::Flavor::label);
    spec.windows.emplace_back(pattern.text());
  }
  for (const auto& pattern : grant.webview_patterns) {
    EXPECT_EQ(pattern.flavor(), glob::Flavor::label);
    spec.webviews.emplace_back(pattern.text());
  }
  EXPECT_FALSE(grant.scope_reference.has_value());
  return spec;
}

void expect_same(const fw::acl::GrantTable& built, const fw::acl::GrantSpecTable& expected) {
  // ASSERT returns on a key mismatch, so expected.at(key) below is reached only when both tables
  // have the same keys in the same order.
  ASSERT_THAT(keys(built), ElementsAreArray(keys(expected)));
  for (const auto& [key, grants] : built) {
    std::vector<fw::acl::GrantSpec> specs;
    for (const auto& grant : grants) specs.push_back(as_spec(grant));
    // Streaming the key names the failing command in the message.
    EXPECT_THAT(specs, ElementsAreArray(expected.at(key))) << key;
  }
}

TEST(PermissionTables, EqualTheExpansionForTheBuildPlatform) {
#if defined(__linux__)
  // On Linux the tables must be built for Linux; other builds check only that they equal whichever
  // platform they report.
  EXPECT_EQ(manifest::permission_tables_platform(), fw::acl::Platform::Linux);
#endif
  fw::acl::PermissionAuthority authority;
  manifest::fill_permission_authority(authority);
  const auto& expected = expanded(manifest::permission_tables_platform());

  EXPECT_TRUE(authority.catalogue == catalogue());
  EXPECT_THAT(keys(authority.catalogue),
              ElementsAreArray({"core", "core:app", "core:event", "core:image", "core:menu",
                                "core:path", "core:resources", "core:tray", "core:webview",
                                "core:window", "dialog", "fs", "opener", "shell"}));
  // Pins the number of allowed commands, so adding or removing a permission must update this
  // count.
  EXPECT_EQ(authority.allowed.size(), 112u);
  expect_same(authority.allowed, expected.allowed);
  expect_same(authority.denied, expected.denied);
  // Together with the comparison above, this means the expansion has no denied commands either.
  EXPECT_TRUE(authority.denied.empty());
  EXPECT_TRUE(authority.global_scopes == expected.global_scopes);
  EXPECT_TRUE(authority.command_scopes.empty());
  EXPECT_FALSE(authority.app_command_flag);
}

TEST(PermissionTables, ScopeLookupsByPluginName) {
  fw::acl::PermissionAuthority authority;
  manifest::fill_permission_authority(authority);
  // The allow list sizes fix how many fs and opener scope entries the capability grants.
  EXPECT_EQ(authority.global_scopes.at("fs").allow.size(), 15u);
  EXPECT_EQ(authority.global_scopes.at("opener").allow.size(), 4u);
  EXPECT_TRUE(authority.global_scopes.at("opener").deny.empty());
  // Plug-ins without scopes, and the app's own ACL name, get no entry at all rather than an empty
  // one.
  for (const char* none : {"shell", "dialog", "__app-acl__"}) {
    EXPECT_FALSE(authority.global_scopes.contains(none)) << none;
  }
}

using PermissionTablesDeathTest = ::testing::Test;

TEST_F(PermissionTablesDeathTest, APatternThatDoesNotCompileIsFatal) {
  // Both builders abort with the same message when their input does not compile. The label case
  // also expects a quote right after the colon.
  EXPECT_DEATH((void)manifest::permission_building::label_pattern("ma[in"),
               "an operation returned an error where none was expected: \"");
  EXPECT_DEATH((void)manifest::permission_building::remote_origin("https://[::1"),
               "an operation returned an error where none was expected: ");
}

}  // namespace
}  // namespace pexo::acl_test
