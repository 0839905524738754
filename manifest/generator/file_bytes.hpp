// Reads a whole file for the build-time tools.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace pexo::manifest::generator {

[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> read_file_bytes(
    const std::filesystem::path& path);

}  // namespace pexo::manifest::generator
