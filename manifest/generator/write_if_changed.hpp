// Writes a generated file so that an unchanged output keeps its time stamp.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace pexo::manifest::generator {

// Writes `text` to a temporary file beside `path` and moves it over `path`
// only when the contents differ, so that the build does not recompile what
// depends on an output that came out the same.
[[nodiscard]] std::expected<void, std::string> write_if_changed(const std::filesystem::path& path,
                                                                std::string_view text);

}  // namespace pexo::manifest::generator
