// The default window icon: the program's own icon group, linked into the
// binary, at the system's large-icon size.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "framework/core/app_manifest.hpp"

namespace pexo::manifest {

// icons/icon.ico as it was when the program was built.
[[nodiscard]] std::span<const std::uint8_t> program_icon_bytes();

// The system's large-icon size. This platform has no such metric, so it is the
// fallback size.
[[nodiscard]] int system_large_icon_metric() noexcept;

// None when the icon cannot be decoded; the window then has no icon of its own.
[[nodiscard]] std::optional<fw::Image> default_window_icon();

}  // namespace pexo::manifest
