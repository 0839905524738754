// Decodes an icon group (.ico) into RGBA pixels by the rules of the system's
// own icon loader: best-fitting image, colour bitmap, alpha from the AND mask
// when the image carries none.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>

#include "framework/core/app_manifest.hpp"

namespace pexo::manifest {

// The size used where the system gives no usable large-icon metric.
inline constexpr std::uint32_t fallback_icon_size = 32;
// Sizes above this are refused rather than allocated.
inline constexpr std::uint32_t largest_icon_size = 1024;

// A metric below 1 is replaced by the fallback size.
[[nodiscard]] std::uint32_t icon_size_from_metric(int metric) noexcept;

// The icon at size x size pixels, or why it could not be made. Only 32-bit
// uncompressed images are decoded; PNG-compressed images are passed over in
// favour of the best-fitting bitmap image of the group.
[[nodiscard]] std::expected<fw::Image, std::string> decode_icon(std::span<const std::uint8_t> ico,
                                                                std::uint32_t size);

// decode_icon at the size of the metric; every failure gives none, unreported.
[[nodiscard]] std::optional<fw::Image> load_icon(std::span<const std::uint8_t> ico,
                                                 int size_metric);

}  // namespace pexo::manifest
