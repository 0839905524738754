// The fixed configuration the application is built from: settings, package
// identity, the web assets inside the program and the permission tables.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/acl/permission_authority.hpp"
#include "semver/semver.hpp"

namespace pexo::fw {

class App;

struct Image {
  std::vector<std::uint8_t> rgba;  // width * height pixels, red, green, blue, alpha
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct ManifestSettings {
  std::string product_name;
  std::string version;
  std::string identifier;        // reverse-domain; names the per-user folders
  std::string frontend_folder;   // where the local origin's assets came from
  std::vector<std::string> bundle_icons;
  // The remaining settings (windows, security, build, plug-in settings,
  // packaging) are empty or at their defaults in this program; they are held
  // where the manifest generator defines them.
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
  [[nodiscard]] virtual std::optional<std::vector<std::uint8_t>> get(std::string_view key) const = 0;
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
