// Turns the frontend folder's files into the asset table's contents: each file
// Brotli-compressed and placed in its perfect-hash entry.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "manifest/generator/asset_files.hpp"
#include "manifest/generator/perfect_hash_layout.hpp"

namespace pexo::manifest::generator {

struct StoredAsset {
  std::string key;
  std::vector<std::uint8_t> stored;  // one complete Brotli stream
};

struct BuiltAssetTable {
  std::uint64_t hash_key = 0;
  std::vector<Displacement> displacements;
  std::vector<StoredAsset> entries;  // in entry order
};

// Brotli quality and window the stored streams are made with: the smallest
// output; the program only ever decodes them.
inline constexpr int stored_quality = 11;
inline constexpr int stored_window = 22;

[[nodiscard]] std::expected<BuiltAssetTable, std::string> build_asset_table(
    std::vector<AssetFile> files);

}  // namespace pexo::manifest::generator
