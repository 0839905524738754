// The fixed configuration the application is built from: settings, package
// identity, the web assets inside the program and the permission tables.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/acl/permission_authority.hpp"
#include "framework/core/window_settings.hpp"
#include "semver/semver.hpp"

namespace pexo::fw {

class App;

struct Image {
  std::vector<std::uint8_t> rgba;  // width * height pixels, red, green, blue, alpha
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The security settings: no content security policy and nothing added to pages.
struct SecuritySettings {
  std::optional<std::string> csp;                           // none: no policy header
  std::optional<std::string> dev_csp;                       // none for development either
  std::map<std::string, std::string, std::less<>> headers;  // added response headers
  bool freeze_prototype = false;                            // no prototype-freezing script
  bool isolation_pattern = false;                           // the plain pattern
  std::vector<std::string> capabilities;                    // capabilities listed by name
  std::vector<std::string> asset_protocol_scope;            // no asset protocol is registered
};

// Values only packages of other platforms read; the running program never does.
struct PackagingSettings {
  struct Point {
    std::int32_t x = 0;
    std::int32_t y = 0;
  };
  std::string macos_minimum_system_version = "10.13";
  std::string ios_minimum_system_version = "15.0";
  std::uint32_t disk_image_width = 660;
  std::uint32_t disk_image_height = 400;
  Point disk_image_app_position{180, 170};
  Point disk_image_folder_link_position{480, 170};
  std::string rpm_release = "1";
  std::uint32_t android_min_sdk = 24;
  // Extra files each package carries: destination path to source path.
  std::map<std::string, std::string, std::less<>> deb_files;
  std::map<std::string, std::string, std::less<>> rpm_files;
  std::map<std::string, std::string, std::less<>> appimage_files;
  std::map<std::string, std::string, std::less<>> macos_files;
};

struct ManifestSettings {
  std::string product_name;
  std::string version;
  std::string identifier;       // reverse-domain; names the per-user folders
  std::string frontend_folder;  // where the local origin's assets came from
  std::vector<std::string> bundle_icons;
  // No window is configured: the program creates its windows in code.
  std::vector<WindowSettings> windows;
  SecuritySettings security;
  std::optional<std::string> dev_url;      // no development address
  std::vector<std::string> hook_commands;  // no build hooks
  // Plug-in name to its settings as JSON text; an absent plug-in runs with its defaults.
  std::map<std::string, std::string, std::less<>> plugin_settings;
  PackagingSettings packaging;
};

struct PackageIdentity {
  std::string name;
  semver::Version version;
  std::string_view authors;
  std::string_view description;
  std::string_view package_name;
};

enum class CspSourceKind : std::uint8_t { Script, Style };
struct CspHash {
  CspSourceKind kind;
  std::string_view hash;
};

// The web assets inside the program, served under the local origin.
class AssetSource {
 public:
  virtual ~AssetSource() = default;
  virtual void setup(App& app) = 0;
  // The decompressed asset in a new buffer; none for a missing key or a damaged stream.
  [[nodiscard]] virtual std::optional<std::vector<std::uint8_t>> get(
      std::string_view key) const = 0;
  // Every (key, stored bytes) pair in entry order; the bytes are not decoded.
  [[nodiscard]] virtual std::vector<std::pair<std::string_view, std::span<const std::uint8_t>>>
  iterate() const = 0;
  [[nodiscard]] virtual std::vector<CspHash> csp_hashes(std::string_view key) const = 0;
};

struct AppManifest {
  ManifestSettings settings;
  std::unique_ptr<AssetSource> assets;
  std::optional<Image> default_window_icon;
  PackageIdentity package;
  acl::PermissionAuthority authority;
  std::optional<std::vector<std::string>> plugin_global_scripts;
};

}  // namespace pexo::fw
