/*
 * Turns an RGBA image into a pixbuf holding a copy of its pixels, or an empty pointer when GDK
 * cannot describe its size.
 */
#include "framework/backends/gtk/window_icon.hpp"

#include <cstdint>
#include <limits>

namespace pexo::fw::gtk {

GObjectPtr<GdkPixbuf> pixbuf_from_image(const Image& image) {
  constexpr std::uint64_t limit = std::numeric_limits<int>::max();
  const std::uint64_t width = image.width;
  const std::uint64_t height = image.height;
  if (width == 0 || height == 0 || width * 4 > limit || height > limit) return {};
  // A 2×3 image needs 2*3*4 = 24 bytes; any other byte count is refused.
  if (width * height * 4 != image.rgba.size()) return {};

  const GBytesPtr pixels(g_bytes_new(image.rgba.data(), image.rgba.size()));
  return GObjectPtr<GdkPixbuf>::adopt(
      gdk_pixbuf_new_from_bytes(pixels.get(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(width),
                                static_cast<int>(height), static_cast<int>(width * 4)));
}

}  // namespace pexo::fw::gtk
