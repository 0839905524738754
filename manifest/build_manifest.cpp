#include "manifest/build_manifest.hpp"

#include <cstdio>
#include <expected>
#include <memory>
#include <source_location>
#include <string>
#include <utility>

#include "framework/core/fatal.hpp"
#include "manifest/window_icon.hpp"

namespace pexo::manifest {
namespace {

// A text as a debug dump shows it: quoted, with quotes, backslashes and
// control characters escaped.
std::string debug_quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
          char escaped[16];
          std::snprintf(escaped, sizeof escaped, "\\u{%x}", static_cast<unsigned>(c));
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

// The conversions of the program's constants cannot fail unless the constants
// are wrong, so a failure is a fault of the build, reported where it happened.
template <typename T>
T expect_converted(std::expected<T, std::string> converted,
                   std::source_location where = std::source_location::current()) {
  if (!converted) {
    fw::fatal("an operation returned an error where none was expected: " +
                  debug_quoted(converted.error()),
              where);
  }
  return std::move(*converted);
}

}  // namespace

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
  manifest.package.version = expect_converted(semver::parse(product_version));
  manifest.package.authors = "Pexo Ravude";
  manifest.package.description = "Pexo Ravude desktop";
  manifest.package.package_name = "pexo-office";

  // The denied table and the command-scope table stay empty, the app-command
  // flag false, and no plug-in adds scripts of its own.
  manifest.plugin_global_scripts = std::nullopt;
  return manifest;
}

}  // namespace pexo::manifest
