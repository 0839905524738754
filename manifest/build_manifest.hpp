// Builds the application manifest record from the program's constants.
#pragma once

#include <string_view>

#include "framework/core/app_manifest.hpp"
#include "manifest/asset_table.hpp"

namespace pexo::manifest {

inline constexpr std::string_view product_name = "Pexo Ravude";
inline constexpr std::string_view product_version = "0.1.0";
// Names the per-user folders, so it must stay a valid folder name.
inline constexpr std::string_view app_identifier = "com.pexo-ravude.desktop";

// Takes the asset table over and returns the complete record. A constant that
// fails to convert (the version text) ends the process with a fatal report.
[[nodiscard]] fw::AppManifest build_manifest(AssetTable assets);

}  // namespace pexo::manifest
