#include "manifest/build_manifest.hpp"

#include <memory>
#include <string>
#include <utility>

#include "manifest/converted_or_fatal.hpp"
#include "manifest/permissions/permission_tables.hpp"
#include "manifest/window_icon.hpp"

namespace pexo::manifest {

fw::AppManifest build_manifest(AssetTable assets) {
  fw::AppManifest manifest;

  fw::ManifestSettings& settings = manifest.settings;
  settings.product_name = std::string(product_name);
  settings.version = std::string(product_version);
  settings.identifier = std::string(app_identifier);
  // Relative to the folder of the configuration the manifest is generated from.
  settings.frontend_folder = "../public/desktop";
  settings.bundle_icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                           "icons/icon.icns", "icons/icon.ico"};
  // The maps stay empty and the packaging values at their defaults.

  manifest.assets = std::make_unique<AssetTable>(std::move(assets));
  manifest.default_window_icon = default_window_icon();

  manifest.package.name = std::string(product_name);
  manifest.package.version = converted_or_fatal(semver::parse(product_version));
  manifest.package.authors = "Pexo Ravude";
  manifest.package.description = "Pexo Ravude desktop";
  manifest.package.package_name = "pexo-office";

  // The catalogue, the allowed table and the global scopes; the denied table
  // and the command-scope table stay empty, the app-command flag false.
  fill_permission_authority(manifest.authority);
  // No plug-in adds scripts of its own to pages.
  manifest.plugin_global_scripts = std::nullopt;
  return manifest;
}

}  // namespace pexo::manifest
