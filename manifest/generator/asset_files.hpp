// The files of the frontend folder, each under the key the local origin asks for.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace pexo::manifest::generator {

struct AssetFile {
  std::string key;  // "/" + the path below the folder, "/" between components
  std::vector<std::uint8_t> bytes;
};

// Every regular file below `folder`, recursively, sorted by key so that the
// generated table does not depend on the order the file system lists them in.
[[nodiscard]] std::expected<std::vector<AssetFile>, std::string> collect_asset_files(
    const std::filesystem::path& folder);

}  // namespace pexo::manifest::generator
