/*
 * Compares the wanted text with the file already at the path. Only when they differ does it write
 * a path.tmp sibling and rename it over the target. A failed write therefore leaves the target as
 * it was.
 */
#include "manifest/generator/write_if_changed.hpp"

#include <fstream>
#include <system_error>

#include "manifest/generator/file_bytes.hpp"

namespace pexo::manifest::generator {
namespace {

bool same_contents(const std::filesystem::path& path, std::string_view text) {
  const auto old = read_file_bytes(path);
  // A missing or unreadable file counts as different, so it gets written.
  return old && std::string_view(reinterpret_cast<const char*>(old->data()), old->size()) == text;
}

}  // namespace

std::expected<void, std::string> write_if_changed(const std::filesystem::path& path,
                                                  std::string_view text) {
  if (same_contents(path, text)) return {};
  std::filesystem::path temporary = path;
  temporary += ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Closing before the check makes a failure to flush show up in the stream state.
    out.close();
    if (!out) return std::unexpected("cannot write " + temporary.string());
  }
  std::error_code error;
  std::filesystem::rename(temporary, path, error);
  if (error) {
    // After a failed rename the temporary is removed, reusing the error code so that this
    // removal's own failure is ignored.
    std::filesystem::remove(temporary, error);
    return std::unexpected("cannot replace " + path.string());
  }
  return {};
}

}  // namespace pexo::manifest::generator
