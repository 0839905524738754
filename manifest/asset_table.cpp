#include "manifest/asset_table.hpp"

#include "brotli/brotli.hpp"

namespace pexo::manifest {

void AssetTable::setup(fw::App& /*app*/) {}

std::optional<std::vector<std::uint8_t>> AssetTable::get(std::string_view key) const {
  const auto* entry = assets_.find(key);
  if (entry == nullptr) return std::nullopt;
  // A damaged stream yields none; the partial output is dropped with it.
  return brotli::decompress(entry->value, entry->value.size());
}

std::vector<std::pair<std::string_view, std::span<const std::uint8_t>>> AssetTable::iterate()
    const {
  std::vector<std::pair<std::string_view, std::span<const std::uint8_t>>> pairs;
  pairs.reserve(assets_.entries.size());
  for (const auto& entry : assets_.entries) pairs.emplace_back(entry.key, entry.value);
  return pairs;
}

std::vector<fw::CspHash> AssetTable::csp_hashes(std::string_view key) const {
  std::vector<fw::CspHash> hashes(global_csp_hashes_.begin(), global_csp_hashes_.end());
  if (const auto* page = page_csp_hashes_.find(key)) {
    hashes.insert(hashes.end(), page->value.begin(), page->value.end());
  }
  return hashes;
}

}  // namespace pexo::manifest
