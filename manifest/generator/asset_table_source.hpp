// The C++ source of a generated asset table or embedded file.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "manifest/generator/asset_table_builder.hpp"

namespace pexo::manifest::generator {

// Defines `pexo::manifest::AssetTable <function_name>()` over constant data.
[[nodiscard]] std::string asset_table_source(const BuiltAssetTable& table,
                                             std::string_view function_name);

// Defines `std::span<const std::uint8_t> pexo::manifest::<function_name>()`
// returning `bytes` as constant data.
[[nodiscard]] std::string embedded_bytes_source(std::span<const std::uint8_t> bytes,
                                                std::string_view function_name);

}  // namespace pexo::manifest::generator
