/*
 * Reads a whole file in 64 KiB chunks into one byte vector. It returns a message when the file
 * cannot be opened or a read fails partway.
 */
#include "manifest/generator/file_bytes.hpp"

#include <array>
#include <fstream>

namespace pexo::manifest::generator {

std::expected<std::vector<std::uint8_t>, std::string> read_file_bytes(
    const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::unexpected("cannot open " + path.string());
  std::vector<std::uint8_t> bytes;
  std::array<char, 1 << 16> chunk{};
  // The last, partial chunk sets failbit, so gcount is checked to keep its bytes. An empty file
  // gives an empty vector.
  while (in.read(chunk.data(), chunk.size()) || in.gcount() > 0) {
    const auto* first = reinterpret_cast<const std::uint8_t*>(chunk.data());
    bytes.insert(bytes.end(), first, first + in.gcount());
  }
  if (in.bad()) return std::unexpected("cannot read " + path.string());
  return bytes;
}

}  // namespace pexo::manifest::generator
