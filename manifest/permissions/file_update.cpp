/*
 * Reads whole files and rewrites a file only when its bytes would change. It writes the new
 * content to a sibling .tmp file and renames that over the target, so a failed write leaves the
 * target as it was.
 */
#include "manifest/permissions/file_update.hpp"

#include <fstream>
#include <system_error>

namespace pexo::manifest {

std::expected<std::string, std::string> read_file(const std::filesystem::path& path) {
  // Opening at the end lets tellg give the size, and binary mode keeps the bytes unchanged.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return std::unexpected("cannot open " + path.string());
  const std::streamoff size = in.tellg();
  if (size < 0) return std::unexpected("cannot read " + path.string());
  std::string content(static_cast<std::size_t>(size), '\0');
  in.seekg(0);
  in.read(content.data(), static_cast<std::streamsize>(size));
  if (!in) return std::unexpected("cannot read " + path.string());
  return content;
}

std::expected<bool, std::string> replace_if_changed(const std::filesystem::path& target,
                                                    std::string_view content) {
  if (std::filesystem::exists(target)) {
    // An existing target that cannot be read is not an error; it is simply rewritten.
    if (const auto current = read_file(target); current && *current == content) return false;
  }
  std::filesystem::path temporary = target;
  temporary += ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return std::unexpected("cannot create " + temporary.string());
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    out.close();
    if (!out) return std::unexpected("cannot write " + temporary.string());
  }
  std::error_code error;
  std::filesystem::rename(temporary, target, error);
  if (error) {
    // The temporary is removed after a failed rename; any error from that removal is dropped, and
    // the rename failure is reported.
    std::filesystem::remove(temporary, error);
    return std::unexpected("cannot replace " + target.string());
  }
  return true;
}

}  // namespace pexo::manifest
