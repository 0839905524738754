// Decodes arbitrary icon groups at several sizes. The first two bytes pick two
// size metrics, the rest is the resource. Every image made has the asked size;
// a group of one plain bitmap image at exactly that size must come out as its
// rows flipped upright, BGRA turned to RGBA, and alpha from the colour bitmap
// or, where that is all zero, from the AND mask (rows the data lacks stay 0).
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>

#include "manifest/icon_loader.hpp"

namespace {

using Bytes = std::span<const std::uint8_t>;

std::uint32_t u32_at(Bytes b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
         (static_cast<std::uint32_t>(b[at + 2]) << 16) |
         (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// The one image of a single-entry group, as far as the file holds it.
std::optional<Bytes> only_image(Bytes ico) {
  if (ico.size() < 22 || ico[4] != 1 || ico[5] != 0) return std::nullopt;
  const std::size_t length = u32_at(ico, 14);
  const std::size_t offset = u32_at(ico, 18);
  if (offset >= ico.size()) return std::nullopt;
  return ico.subspan(offset, std::min(length, ico.size() - offset));
}

void check_pixels(Bytes image, const pexo::fw::Image& out) {
  const std::size_t w = out.width;
  const std::size_t h = out.height;
  const std::size_t pixels_at = u32_at(image, 0) + std::size_t{u32_at(image, 32)} * 4;
  const std::size_t mask_at = pixels_at + w * h * 4;
  const std::size_t stride = (w + 31) / 32 * 4;
  bool any_alpha = false;
  for (std::size_t i = 0; i < w * h; ++i)
    any_alpha = any_alpha || image[pixels_at + i * 4 + 3] != 0;
  for (std::size_t y = 0; y < h; ++y) {
    const std::size_t stored_row = h - 1 - y;
    for (std::size_t x = 0; x < w; ++x) {
      const std::uint8_t* bgra = &image[pixels_at + (stored_row * w + x) * 4];
      const std::uint8_t* rgba = &out.rgba[(y * w + x) * 4];
      if (rgba[0] != bgra[2] || rgba[1] != bgra[1] || rgba[2] != bgra[0]) std::abort();
      std::uint8_t alpha = bgra[3];
      if (!any_alpha) {
        const std::size_t row_end = mask_at + (stored_row + 1) * stride;
        alpha = 0;
        if (row_end <= image.size()) {
          const std::uint8_t bits = image[mask_at + stored_row * stride + x / 8];
          alpha = ((bits >> (7 - x % 8)) & 1) != 0 ? 0 : 255;
        }
      }
      if (rgba[3] != alpha) std::abort();
    }
  }
}

void check_size(Bytes ico, int metric) {
  const std::uint32_t size = pexo::manifest::icon_size_from_metric(metric);
  if (size < 1) std::abort();
  const auto decoded = pexo::manifest::decode_icon(ico, size);
  const auto loaded = pexo::manifest::load_icon(ico, metric);
  if (decoded.has_value() != loaded.has_value()) std::abort();
  if (!decoded) {
    if (decoded.error().empty()) std::abort();
    return;
  }
  if (size > pexo::manifest::largest_icon_size) std::abort();
  if (decoded->width != size || decoded->height != size) std::abort();
  if (decoded->rgba.size() != std::size_t{size} * size * 4) std::abort();
  if (loaded->rgba != decoded->rgba) std::abort();

  const auto image = only_image(ico);
  if (image && image->size() >= 40 && u32_at(*image, 4) == size && u32_at(*image, 8) / 2 == size) {
    check_pixels(*image, *decoded);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const Bytes ico(data + 2, size - 2);
  // Metrics below 1 (the fallback), the usual sizes, and beyond the largest.
  check_size(ico, static_cast<int>(data[0]) - 8);
  check_size(ico, static_cast<int>(data[1]) * 5);
  return 0;
}
