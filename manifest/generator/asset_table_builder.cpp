/*
 * Computes the perfect-hash layout of the file keys, then fills the entries in slot order,
 * Brotli-compressing each file as it goes. The layout's hash key and displacements pass through
 * unchanged.
 */
#include "manifest/generator/asset_table_builder.hpp"

#include <string_view>

#include "brotli/brotli.hpp"

namespace pexo::manifest::generator {

std::expected<BuiltAssetTable, std::string> build_asset_table(std::vector<AssetFile> files) {
  std::vector<std::string_view> keys;
  keys.reserve(files.size());
  for (const AssetFile& file : files) keys.push_back(file.key);
  auto layout = lay_out_perfect_hash(keys);
  if (!layout) return std::unexpected(layout.error());

  BuiltAssetTable table{.hash_key = layout->hash_key,
                        .displacements = std::move(layout->displacements),
                        .entries = {}};
  table.entries.reserve(files.size());
  // slots[i] is the input index of entry i's file, so entries follow the hash, not the sorted key
  // order. Each input index appears once, which is why moving the key out is fine.
  for (const std::size_t source : layout->slots) {
    AssetFile& file = files[source];
    table.entries.push_back(StoredAsset{
        .key = std::move(file.key),
        .stored = brotli::compress(file.bytes, stored_quality, stored_window),
    });
  }
  return table;
}

}  // namespace pexo::manifest::generator
