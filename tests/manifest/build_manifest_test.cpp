/*
 * Checks the app manifest that build_manifest makes from the bundled asset table. It covers
 * settings, security and packaging defaults, the assets, the default icon, the package identity
 * and the permission tables. The fixture builds a fresh record for each test and exposes it
 * through a const pointer. Two helpers, debug_quoted and converted_or_fatal, are tested on their
 * own at the end.
 */
#include "manifest/build_manifest.hpp"

#include <gtest/gtest.h>

#include <expected>
#include <string>
#include <vector>

#include "manifest/bundled_assets.hpp"
#include "manifest/converted_or_fatal.hpp"

namespace pexo::manifest {
namespace {

class BuildManifest : public ::testing::Test {
 protected:
  // Members initialise in declaration order, so record_ is built before record takes its address.
  // Both live as long as the fixture.
  const fw::AppManifest record_ = build_manifest(bundled_assets());
  const fw::AppManifest* const record = &record_;
};

TEST_F(BuildManifest, Settings) {
  const fw::ManifestSettings& s = record->settings;
  EXPECT_EQ(s.product_name, "Pexo Ravude");
  EXPECT_EQ(s.version, "0.1.0");
  EXPECT_EQ(s.identifier, "com.pexo-ravude.desktop");
  EXPECT_EQ(s.frontend_folder, "../public/desktop");
  EXPECT_EQ(s.bundle_icons, (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png",
                                                      "icons/128x128@2x.png", "icons/icon.icns",
                                                      "icons/icon.ico"}));
  EXPECT_TRUE(s.windows.empty());
  EXPECT_FALSE(s.dev_url.has_value());
  EXPECT_TRUE(s.hook_commands.empty());
  EXPECT_TRUE(s.plugin_settings.empty());
}

// Checks the identifier's form without pinning its value. It may hold only lowercase letters,
// digits, dashes and dots, with at least three dot-separated labels and no leading, trailing or
// doubled dot. For example, a.b.c passes with 3 labels, while a..b fails the find check.
TEST_F(BuildManifest, IdentifierIsAReverseDomainAndAFolderName) {
  const std::string& id = record->settings.identifier;
  std::size_t labels = 1;
  for (const char c : id) {
    if (c == '.') {
      ++labels;
      continue;
    }
    // Streams c into the failure message so the offending character is shown.
    EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-') << c;
  }
  EXPECT_GE(labels, 3U);
  EXPECT_NE(id.front(), '.');
  EXPECT_NE(id.back(), '.');
  EXPECT_EQ(id.find(".."), std::string::npos);
}

TEST_F(BuildManifest, SecurityIsEmptyAndOff) {
  const fw::SecuritySettings& security = record->settings.security;
  EXPECT_FALSE(security.csp.has_value());
  EXPECT_FALSE(security.dev_csp.has_value());
  EXPECT_TRUE(security.headers.empty());
  EXPECT_FALSE(security.freeze_prototype);
  EXPECT_FALSE(security.isolation_pattern);
  EXPECT_TRUE(security.capabilities.empty());
  EXPECT_TRUE(security.asset_protocol_scope.empty());
}

TEST_F(BuildManifest, PackagingDefaults) {
  const fw::PackagingSettings& p = record->settings.packaging;
  EXPECT_EQ(p.macos_minimum_system_version, "10.13");
  EXPECT_EQ(p.ios_minimum_system_version, "15.0");
  EXPECT_EQ(p.disk_image_width, 660U);
  EXPECT_EQ(p.disk_image_height, 400U);
  EXPECT_EQ(p.disk_image_app_position.x, 180);
  EXPECT_EQ(p.disk_image_app_position.y, 170);
  EXPECT_EQ(p.disk_image_folder_link_position.x, 480);
  EXPECT_EQ(p.disk_image_folder_link_position.y, 170);
  EXPECT_EQ(p.rpm_release, "1");
  EXPECT_EQ(p.android_min_sdk, 24U);
  EXPECT_TRUE(p.deb_files.empty());
  EXPECT_TRUE(p.rpm_files.empty());
  EXPECT_TRUE(p.appimage_files.empty());
  EXPECT_TRUE(p.macos_files.empty());
}

// 128 bytes is the decoded start page, so get() here returns decoded content, not the stored
// stream. "/" misses, just as in the table tests.
TEST_F(BuildManifest, AssetsAreTheBundledTable) {
  ASSERT_NE(record->assets, nullptr);
  const auto page = record->assets->get("/index.html");
  ASSERT_TRUE(page.has_value());
  EXPECT_EQ(page->size(), 128U);
  EXPECT_EQ(record->assets->iterate().size(), 1U);
  EXPECT_FALSE(record->assets->get("/").has_value());
}

TEST_F(BuildManifest, DefaultWindowIconAtTheFallbackSize) {
  ASSERT_TRUE(record->default_window_icon.has_value());
  EXPECT_EQ(record->default_window_icon->width, 32U);
  EXPECT_EQ(record->default_window_icon->height, 32U);
  // 32x32 RGBA needs 32*32*4 = 4096 bytes.
  EXPECT_EQ(record->default_window_icon->rgba.size(), 32U * 32 * 4);
}

TEST_F(BuildManifest, PackageIdentity) {
  const fw::PackageIdentity& package = record->package;
  EXPECT_EQ(package.name, "Pexo Ravude");
  EXPECT_EQ(package.version.major, 0U);
  EXPECT_EQ(package.version.minor, 1U);
  EXPECT_EQ(package.version.patch, 0U);
  EXPECT_TRUE(package.version.pre.empty());
  EXPECT_TRUE(package.version.build.empty());
  EXPECT_EQ(semver::to_string(package.version), "0.1.0");
  EXPECT_EQ(package.authors, "Pexo Ravude");
  EXPECT_EQ(package.description, "Pexo Ravude desktop");
  EXPECT_EQ(package.package_name, "pexo-office");
}

TEST_F(BuildManifest, PermissionTablesAreFilled) {
  const fw::acl::PermissionAuthority& authority = record->authority;
  // 14 catalogue entries are expected, and none under the name "__app-acl__".
  EXPECT_EQ(authority.catalogue.size(), 14U);
  EXPECT_FALSE(authority.catalogue.contains("__app-acl__"));
  EXPECT_FALSE(authority.allowed.empty());
  std::vector<std::string> scopes;
  // The names are collected in iteration order, so the comparison also pins that order.
  for (const auto& [name, lists] : authority.global_scopes) scopes.push_back(name);
  EXPECT_EQ(scopes, (std::vector<std::string>{"fs", "opener"}));
}

TEST_F(BuildManifest, NothingDeniedNoCommandScopesNoGlobalScripts) {
  EXPECT_TRUE(record->authority.denied.empty());
  EXPECT_TRUE(record->authority.command_scopes.empty());
  EXPECT_FALSE(record->authority.app_command_flag);
  EXPECT_FALSE(record->plugin_global_scripts.has_value());
}

TEST(DebugQuoted, EscapesLikeADebugDump) {
  EXPECT_EQ(debug_quoted("plain"), "\"plain\"");
  EXPECT_EQ(debug_quoted("a\"b\\c\nd\te\x01"), "\"a\\\"b\\\\c\\nd\\te\\u{1}\"");
}

TEST(ConvertedOrFatalDeathTest, AFailedConversionAbortsWithItsError) {
  // A success passes its value through. A failure must end the process with a message quoting the
  // error text, which EXPECT_DEATH matches as a regular expression.
  EXPECT_EQ(converted_or_fatal(std::expected<int, std::string>(7)), 7);
  EXPECT_DEATH(
      {
        const int value = converted_or_fatal(
            std::expected<int, std::string>(std::unexpected("unexpected character 'x'")));
        (void)value;
      },
      "an operation returned an error where none was expected: \"unexpected character 'x'\"");
}

}  // namespace
}  // namespace pexo::manifest
