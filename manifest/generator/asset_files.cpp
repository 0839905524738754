/*
 * Walks a frontend folder and reads each regular file into memory under its slash-separated path
 * below the folder. This is the input build_asset_table compresses and lays out. Any read or
 * listing error ends the walk with a message instead of a partial list.
 */
#include "manifest/generator/asset_files.hpp"

#include <algorithm>
#include <system_error>

#include "manifest/generator/file_bytes.hpp"

namespace pexo::manifest::generator {

std::expected<std::vector<AssetFile>, std::string> collect_asset_files(
    const std::filesystem::path& folder) {
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) {
    return std::unexpected("not a folder: " + folder.string());
  }
  std::vector<AssetFile> files;
  std::filesystem::recursive_directory_iterator it(folder, error);
  // The iterator advances with an error code instead of throwing, so a listing failure stops the
  // loop and is reported after it.
  for (; !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (!it->is_regular_file(error)) continue;
    auto bytes = read_file_bytes(it->path());
    if (!bytes) return std::unexpected(bytes.error());
    const std::filesystem::path relative = it->path().lexically_relative(folder);
    // A file at folder/css/app.css gets the key "/css/app.css". generic_string uses "/" even where
    // the platform separator differs.
    files.push_back(AssetFile{.key = "/" + relative.generic_string(), .bytes = std::move(*bytes)});
  }
  if (error) return std::unexpected("cannot list " + folder.string() + ": " + error.message());
  std::ranges::sort(files, {}, &AssetFile::key);
  return files;
}

}  // namespace pexo::manifest::generator
