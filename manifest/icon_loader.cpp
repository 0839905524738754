/*
 * Decodes an ICO icon group into an RGBA image of a square size taken from a system metric.
 * read_directory splits the file into per-image views. choose_image ranks the non-PNG images by
 * how well they fit the size, and decode_bitmap turns the chosen 32-bit bitmap into top-down RGBA.
 * scaled resizes the result by nearest pixel when its size differs. decode_icon turns every
 * failure into a message, which load_icon reduces to an empty optional.
 */
#include "manifest/icon_loader.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <tuple>
#include <vector>

namespace pexo::manifest {
namespace {

using Bytes = std::span<const std::uint8_t>;

// Little-endian. Each caller first makes sure the bytes read lie inside the span.
std::uint16_t u16_at(Bytes b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

std::uint32_t u32_at(Bytes b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
         (static_cast<std::uint32_t>(b[at + 2]) << 16) |
         (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// The width and height fields are signed, so a negative stored value reads as negative and is
// rejected by decode_bitmap.
std::int32_t i32_at(Bytes b, std::size_t at) {
  return static_cast<std::int32_t>(u32_at(b, at));
}

// One directory entry: the size and colour depth the directory states, and a view into the file of
// that image's data.
struct GroupImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint16_t bit_count = 0;
  Bytes data;  // what the file holds of the image, possibly cut short
};

constexpr std::size_t directory_header_size = 6;
constexpr std::size_t directory_entry_size = 16;

// Checks the header (reserved 0, type 1, nonzero count) and that all entries fit before reading
// any. A count of 3 needs at least 6 + 3 × 16 = 54 bytes.
std::expected<std::vector<GroupImage>, std::string> read_directory(Bytes ico) {
  if (ico.empty()) return std::unexpected("no icon resource");
  if (ico.size() < directory_header_size) return std::unexpected("truncated icon directory");
  if (u16_at(ico, 0) != 0 || u16_at(ico, 2) != 1) return std::unexpected("not an icon group");
  const std::size_t count = u16_at(ico, 4);
  if (count == 0) return std::unexpected("empty icon group");
  if (ico.size() < directory_header_size + count * directory_entry_size) {
    return std::unexpected("truncated icon directory");
  }
  std::vector<GroupImage> images;
  images.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const Bytes entry = ico.subspan(directory_header_size + i * directory_entry_size);
    // A stored dimension of 0 stands for 256.
    GroupImage image{.width = entry[0] == 0 ? 256U : entry[0],
                     .height = entry[1] == 0 ? 256U : entry[1],
                     .bit_count = u16_at(entry, 6),
                     .data = {}};
    // An offset past the end leaves the data empty, and a length past the end is cut to what the
    // file holds. decode_bitmap then reports the shortfall.
    const std::size_t length = u32_at(entry, 8);
    const std::size_t offset = u32_at(entry, 12);
    if (offset < ico.size())
      image.data = ico.subspan(offset, std::min(length, ico.size() - offset));
    images.push_back(image);
  }
  return images;
}

// PNG-compressed images are recognised by their eight-byte signature so that choose_image can skip
// them.
bool is_png(Bytes data) {
  static constexpr std::array<std::uint8_t, 8> signature = {0x89, 'P',  'N',  'G',
                                                            '\r', '\n', 0x1a, '\n'};
  return data.size() >= signature.size() &&
         std::memcmp(data.data(), signature.data(), signature.size()) == 0;
}

// The system's choice: an image at least as large in both directions, closest
// first; failing that the closest smaller one; then the deeper colour, then the
// earlier entry.
const GroupImage* choose_image(const std::vector<GroupImage>& images, std::uint32_t size) {
  const GroupImage* best = nullptr;
  // Tuples compare left to right, and the smallest rank wins. For size 32, a 48×48 image ranks
  // (false, 32, -bits) and beats a 16×16 one at (true, 32, -bits). A larger bit count breaks a tie
  // on distance.
  auto rank = [size](const GroupImage& image) {
    const bool covers = image.width >= size && image.height >= size;
    const auto gap = [](std::uint32_t a, std::uint32_t b) -> std::uint64_t {
      return a > b ? a - b : b - a;
    };
    return std::tuple(!covers, gap(image.width, size) + gap(image.height, size),
                      -static_cast<int>(image.bit_count));
  };
  for (const GroupImage& image : images) {
    if (is_png(image.data)) continue;
    // Strict less-than keeps the earlier entry on a full tie.
    if (best == nullptr || rank(image) < rank(*best)) best = &image;
  }
  // Null when every image is PNG.
  return best;
}

constexpr std::size_t info_header_size = 40;
constexpr std::uint32_t uncompressed_rgb = 0;

// Reads the image's colour bitmap (bottom-up BGRA rows) top row first, and
// takes alpha from the AND mask when the colour bitmap's alpha is all zero.
std::expected<fw::Image, std::string> decode_bitmap(Bytes data) {
  if (data.size() < info_header_size) return std::unexpected("truncated image header");
  // The header states its own size, at least 40. The palette and the pixels follow it.
  const std::size_t header_size = u32_at(data, 0);
  if (header_size < info_header_size || header_size > data.size()) {
    return std::unexpected("bad image header");
  }
  const std::int32_t width = i32_at(data, 4);
  // The height counts the colour bitmap and the mask beneath it.
  const std::int32_t stacked_height = i32_at(data, 8);
  const std::uint16_t bit_count = u16_at(data, 14);
  const std::uint32_t compression = u32_at(data, 16);
  const std::size_t palette_entries = u32_at(data, 32);
  if (width <= 0 || stacked_height < 2) return std::unexpected("bad image size");
  const auto w = static_cast<std::size_t>(width);
  // The stored height includes the mask rows, so a stored 64 means 32 rows of colour.
  const auto h = static_cast<std::size_t>(stacked_height / 2);
  // Both sides are bounded before any buffer is sized from them.
  if (w > largest_icon_size || h > largest_icon_size) return std::unexpected("image too large");
  if (bit_count == 1) return std::unexpected("monochrome icons are not supported");
  if (bit_count != 32 || compression != uncompressed_rgb) {
    return std::unexpected("only 32-bit uncompressed icon images are supported");
  }

  // The palette has four bytes an entry. A 40-byte header with no palette puts the pixels at byte
  // 40.
  const std::size_t pixels_at = header_size + palette_entries * 4;
  const std::size_t row_bytes = w * 4;
  // Counts the whole rows present: 32 pixels wide gives 128-byte rows, so 4096 bytes after
  // pixels_at hold 32 rows.
  const std::size_t lines = pixels_at <= data.size() ? (data.size() - pixels_at) / row_bytes : 0;
  if (lines < h) return std::unexpected("short read of the colour bitmap");

  fw::Image image{.rgba = std::vector<std::uint8_t>(w * h * 4),
                  .width = static_cast<std::uint32_t>(w),
                  .height = static_cast<std::uint32_t>(h)};
  for (std::size_t y = 0; y < h; ++y) {
    const std::size_t stored_row = h - 1 - y;
    std::memcpy(image.rgba.data() + y * row_bytes, data.data() + pixels_at + stored_row * row_bytes,
                row_bytes);
  }

  bool any_alpha = false;
  // Any nonzero alpha byte means the bitmap carries its own alpha, and the mask is ignored.
  for (std::size_t i = 3; i < image.rgba.size() && !any_alpha; i += 4) {
    any_alpha = image.rgba[i] != 0;
  }
  if (!any_alpha) {
    // The mask is 1 bit a pixel, rows padded to 32 bits, bottom-up; a clear
    // bit is opaque. Rows the data lacks keep alpha 0.
    const std::size_t mask_at = pixels_at + h * row_bytes;
    // Mask rows are padded to 32 bits: 32 pixels take 4 bytes a row, and 33 take 8.
    const std::size_t stride = (w + 31) / 32 * 4;
    const std::size_t mask_lines = std::min(h, (data.size() - mask_at) / stride);
    for (std::size_t stored_row = 0; stored_row < mask_lines; ++stored_row) {
      const Bytes mask = data.subspan(mask_at + stored_row * stride, stride);
      std::uint8_t* row = image.rgba.data() + (h - 1 - stored_row) * row_bytes;
      for (std::size_t x = 0; x < w; ++x) {
        // Within a mask byte, the leftmost pixel is the highest bit.
        const bool set = ((mask[x / 8] >> (7 - x % 8)) & 1) != 0;
        row[x * 4 + 3] = set ? 0 : 255;
      }
    }
  }

  // The stored pixels are BGRA; swapping bytes 0 and 2 of each pixel gives RGBA.
  for (std::size_t i = 0; i < image.rgba.size(); i += 4)
    std::swap(image.rgba[i], image.rgba[i + 2]);
  return image;
}

// Nearest-pixel scaling, for a group that has no image of the asked size.
fw::Image scaled(const fw::Image& source, std::uint32_t size) {
  fw::Image out{.rgba = std::vector<std::uint8_t>(std::size_t{size} * size * 4),
                .width = size,
                .height = size};
  for (std::size_t y = 0; y < size; ++y) {
    // Integer division maps each output pixel to a source pixel: scaling 48 to 32 sends output x
    // 31 to source x 31 × 48 / 32 = 46.
    const std::size_t sy = y * source.height / size;
    for (std::size_t x = 0; x < size; ++x) {
      const std::size_t sx = x * source.width / size;
      std::memcpy(out.rgba.data() + (y * size + x) * 4,
                  source.rgba.data() + (sy * source.width + sx) * 4, 4);
    }
  }
  return out;
}

}  // namespace

std::uint32_t icon_size_from_metric(int metric) noexcept {
  // Metrics below 1 fall back to fallback_icon_size.
  return metric < 1 ? fallback_icon_size : static_cast<std::uint32_t>(metric);
}

std::expected<fw::Image, std::string> decode_icon(Bytes ico, std::uint32_t size) {
  // Checked first, so choose_image and scaled only see sizes from 1 to largest_icon_size.
  if (size == 0 || size > largest_icon_size) return std::unexpected("icon size out of range");
  auto images = read_directory(ico);
  if (!images) return std::unexpected(images.error());
  const GroupImage* chosen = choose_image(*images, size);
  if (chosen == nullptr) return std::unexpected("no bitmap image in the icon group");
  auto image = decode_bitmap(chosen->data);
  if (!image) return image;
  // An exact square match is returned as it is. Any other size, including a non-square image, is
  // resized to a size-by-size square.
  if (image->width == size && image->height == size) return image;
  return scaled(*image, size);
}

// Drops the message: callers get either the icon or nothing.
std::optional<fw::Image> load_icon(Bytes ico, int size_metric) {
  auto image = decode_icon(ico, icon_size_from_metric(size_metric));
  if (!image) return std::nullopt;
  return std::move(*image);
}

}  // namespace pexo::manifest
