// Replaces a generated file only when its content changes, so that builds stay incremental.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace pexo::manifest {

// Writes `content` to a temporary file beside `target` and moves it over
// `target` unless `target` already holds exactly that content. True when the
// target was replaced.
[[nodiscard]] std::expected<bool, std::string> replace_if_changed(
    const std::filesystem::path& target, std::string_view content);

// The whole content of a file.
[[nodiscard]] std::expected<std::string, std::string> read_file(const std::filesystem::path& path);

}  // namespace pexo::manifest
