// The asset table of the frontend folder, generated when the program is built.
#pragma once

#include "manifest/asset_table.hpp"

namespace pexo::manifest {

[[nodiscard]] AssetTable bundled_assets();

}  // namespace pexo::manifest
