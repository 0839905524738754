// The web assets inside the program: Brotli streams under their path keys,
// served by the framework on the local origin.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/core/app_manifest.hpp"
#include "manifest/perfect_hash.hpp"

namespace pexo::manifest {

using StoredBytes = std::span<const std::uint8_t>;
using AssetMap = PerfectHashMap<StoredBytes>;
using CspHashMap = PerfectHashMap<std::span<const fw::CspHash>>;

// A view of constant data; copying it copies spans, never the assets.
class AssetTable final : public fw::AssetSource {
 public:
  AssetTable(AssetMap assets, std::span<const fw::CspHash> global_csp_hashes,
             CspHashMap page_csp_hashes) noexcept
      : assets_(assets), global_csp_hashes_(global_csp_hashes), page_csp_hashes_(page_csp_hashes) {}

  // Nothing to prepare: the table is constant.
  void setup(fw::App& app) override;
  [[nodiscard]] std::optional<std::vector<std::uint8_t>> get(std::string_view key) const override;
  [[nodiscard]] std::vector<std::pair<std::string_view, std::span<const std::uint8_t>>> iterate()
      const override;
  [[nodiscard]] std::vector<fw::CspHash> csp_hashes(std::string_view key) const override;

 private:
  AssetMap assets_;
  std::span<const fw::CspHash> global_csp_hashes_;
  CspHashMap page_csp_hashes_;
};

}  // namespace pexo::manifest
