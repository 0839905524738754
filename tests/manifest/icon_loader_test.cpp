/*
 * Tests load_icon, which turns an icon-group resource into an RGBA picture of a requested size,
 * and decode_icon, which gives the reason when that fails. make_ico assembles a group in the ICO
 * layout from TestImage descriptions: a 6-byte directory, a 16-byte entry per image, then each
 * image as image_data writes it. The tests check which bitmap is chosen and how it is scaled, and
 * whether alpha comes from the colour data or the mask. They also check that short or malformed
 * input is refused, and that the program's own icon and the default window icon decode.
 */
#include "manifest/icon_loader.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "manifest/window_icon.hpp"

namespace pexo::manifest {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Rgba = std::array<std::uint8_t, 4>;

// Fields are written little-endian, low byte first, as ICO and bitmap headers store them; put32
// writes the low half and then the high half.
void put16(Bytes& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(Bytes& out, std::uint32_t v) {
  put16(out, v & 0xffff);
  put16(out, v >> 16);
}

// One image of a synthetic icon group, described top row first.
struct TestImage {
  // Width and height in pixels; 256 or more is written as 0 in the directory entry.
  std::uint32_t size = 32;
  std::uint16_t bit_count = 32;
  // pixel and transparent take the row counted from the top; image_data reverses the order itself
  // when it stores the rows.
  std::function<Rgba(std::uint32_t x, std::uint32_t y)> pixel = [](auto, auto) {
    return Rgba{0, 0, 0, 255};
  };
  std::function<bool(std::uint32_t x, std::uint32_t y)> transparent = [](auto, auto) {
    return false;
  };
  // When set, image_data writes only the 8-byte PNG signature padded with zeros to 64 bytes, not a
  // whole picture.
  bool png = false;
};

// The image as an icon file stores it: header, BGRA rows bottom-up, AND mask
// rows bottom-up padded to 32 bits.
Bytes image_data(const TestImage& image) {
  Bytes out;
  if (image.png) {
    out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    out.resize(64, 0);
    return out;
  }
  const std::uint32_t n = image.size;
  // Writes a 40-byte header whose height is doubled, because the colour rows and the mask rows are
  // stacked in one bitmap. Then come planes 1, the bit count and six zero fields, compression
  // among them.
  put32(out, 40);
  put32(out, n);
  put32(out, 2 * n);
  put16(out, 1);
  put16(out, image.bit_count);
  for (int i = 0; i < 6; ++i) put32(out, 0);
  // The 1-bit form writes a two-entry palette, black then white, followed by 2 * n zeroed rows of
  // stride bytes.
  if (image.bit_count == 1) {
    // Palette, then colour and mask rows of one bit each.
    put32(out, 0);
    put32(out, 0x00ffffff);
    out.resize(out.size() + 2 * n * ((n + 31) / 32 * 4), 0);
    return out;
  }
  // row counts down from n - 1 to 0, so the bottom row is stored first; row-- > 0 lets an unsigned
  // counter reach 0 without wrapping into the loop.
  for (std::uint32_t row = n; row-- > 0;) {
    for (std::uint32_t x = 0; x < n; ++x) {
      const Rgba p = image.pixel(x, row);
      // Red and blue trade places, so the bytes are stored as blue, green, red, alpha.
      out.insert(out.end(), {p[2], p[1], p[0], p[3]});
    }
  }
  // Mask rows are padded to whole 32-bit words: 16 or 32 pixels take 4 bytes a row, and 48 take 8.
  const std::uint32_t stride = (n + 31) / 32 * 4;
  for (std::uint32_t row = n; row-- > 0;) {
    Bytes line(stride, 0);
    for (std::uint32_t x = 0; x < n; ++x) {
      // The leftmost pixel is the highest bit of its byte; for example, x = 9 sets 0x40 in byte 1.
      if (image.transparent(x, row)) line[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
    out.insert(out.end(), line.begin(), line.end());
  }
  return out;
}

Bytes make_ico(const std::vector<TestImage>& images) {
  Bytes out;
  // Reserved 0, type 1 for an icon group, then the image count.
  put16(out, 0);
  put16(out, 1);
  put16(out, static_cast<std::uint32_t>(images.size()));
  std::vector<Bytes> data;
  for (const TestImage& image : images) data.push_back(image_data(image));
  // Image data starts after the directory, which is 6 bytes plus 16 per entry, so 22 for one
  // image.
  std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * images.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    const std::uint32_t dim = images[i].size >= 256 ? 0 : images[i].size;
    // Width and height bytes, then the colour count and the reserved byte, both 0.
    out.insert(out.end(), {static_cast<std::uint8_t>(dim), static_cast<std::uint8_t>(dim), 0, 0});
    put16(out, 1);
    put16(out, images[i].bit_count);
    // Each entry gives its image's byte size and offset; the offsets run on so the images sit back
    // to back.
    put32(out, static_cast<std::uint32_t>(data[i].size()));
    put32(out, offset);
    offset += static_cast<std::uint32_t>(data[i].size());
  }
  for (const Bytes& d : data) out.insert(out.end(), d.begin(), d.end());
  return out;
}

// Reads the loader's output as top-down rows of four bytes per pixel.
Rgba pixel_at(const fw::Image& image, std::uint32_t x, std::uint32_t y) {
  const std::size_t at = (std::size_t{y} * image.width + x) * 4;
  return {image.rgba[at], image.rgba[at + 1], image.rgba[at + 2], image.rgba[at + 3]};
}

// A square image whose red channel carries tag, so the chosen source shows in any pixel.
TestImage solid(std::uint32_t size, std::uint8_t tag) {
  return TestImage{.size = size, .pixel = [tag](auto, auto) { return Rgba{tag, 0, 0, 255}; }};
}

TEST(IconLoader, AllZeroAlphaTakesAlphaFromTheMask) {
  // Colour and mask vary along both axes, so a flipped row order, a swapped
  // channel or a wrong bit order shows.
  const TestImage image{
      .size = 32,
      .pixel =
          [](std::uint32_t x, std::uint32_t y) {
            // Alpha is 0 everywhere, so the loader has to take it from the mask: 0 where the mask
            // bit is set and 255 elsewhere.
            return Rgba{static_cast<std::uint8_t>(x * 8), static_cast<std::uint8_t>(y * 8), 100, 0};
          },
      .transparent = [](std::uint32_t x, std::uint32_t y) { return x < 5 || y < 3; }};
  const auto icon = load_icon(make_ico({image}), 32);
  ASSERT_TRUE(icon.has_value());
  ASSERT_EQ(icon->width, 32U);
  ASSERT_EQ(icon->height, 32U);
  ASSERT_EQ(icon->rgba.size(), 32U * 32 * 4);
  for (std::uint32_t y = 0; y < 32; ++y) {
    for (std::uint32_t x = 0; x < 32; ++x) {
      const std::uint8_t alpha = x < 5 || y < 3 ? 0 : 255;
      ASSERT_EQ(pixel_at(*icon, x, y), (Rgba{static_cast<std::uint8_t>(x * 8),
                                             static_cast<std::uint8_t>(y * 8), 100, alpha}))
          << x << "," << y;
    }
  }
}

TEST(IconLoader, RealAlphaIgnoresTheMask) {
  const TestImage image{.size = 16,
                        .pixel =
                            [](std::uint32_t x, std::uint32_t y) {
                              // Some pixels carry alpha, so it is used as stored: x < 8 stays 0
                              // and the rest get 10 + y, even though every mask bit says
                              // transparent.
                              return Rgba{1, 2, 3, static_cast<std::uint8_t>(x < 8 ? 0 : 10 + y)};
                            },
                        .transparent = [](auto, auto) { return true; }};
  const auto icon = load_icon(make_ico({image}), 16);
  ASSERT_TRUE(icon.has_value());
  for (std::uint32_t y = 0; y < 16; ++y) {
    for (std::uint32_t x = 0; x < 16; ++x) {
      EXPECT_EQ(pixel_at(*icon, x, y),
                (Rgba{1, 2, 3, static_cast<std::uint8_t>(x < 8 ? 0 : 10 + y)}));
    }
  }
}

// For empty input, load_icon gives nothing and decode_icon gives the reason.
TEST(IconLoader, MissingResourceGivesNone) {
  EXPECT_FALSE(load_icon({}, 32).has_value());
  EXPECT_EQ(decode_icon({}, 32).error(), "no icon resource");
}

// A 1-bit bitmap is refused with its own message.
TEST(IconLoader, IconWithoutColourBitmapGivesNone) {
  const Bytes ico = make_ico({TestImage{.size = 32, .bit_count = 1}});
  EXPECT_FALSE(load_icon(ico, 32).has_value());
  EXPECT_EQ(decode_icon(ico, 32).error(), "monochrome icons are not supported");
}

TEST(IconLoader, FewerLinesThanTheHeightGiveNone) {
  const Bytes whole = make_ico({solid(32, 9)});
  ASSERT_TRUE(load_icon(whole, 32).has_value());
  // For a 32-pixel image, both the whole mask (32 rows of 4 bytes) and one colour row (32 pixels
  // of 4 bytes) are 128 bytes.
  const std::size_t mask_bytes = 32 * 4;
  const std::size_t row_bytes = 32 * 4;
  // Cut into the last colour line: the read comes up one line short.
  const Bytes short_colour(whole.begin(), whole.end() - static_cast<long>(mask_bytes + 1));
  EXPECT_FALSE(load_icon(short_colour, 32).has_value());
  // Cutting the mask and sixteen colour rows leaves half the lines, and that is refused too, while
  // a short mask alone is accepted below.
  const Bytes half(whole.begin(), whole.end() - static_cast<long>(mask_bytes + 16 * row_bytes));
  EXPECT_FALSE(load_icon(half, 32).has_value());
}

TEST(IconLoader, ShortMaskLeavesTheRowsItLacksTransparent) {
  const TestImage image{.size = 32, .pixel = [](auto, auto) { return Rgba{5, 6, 7, 0}; }};
  Bytes ico = make_ico({image});
  // Mask rows are stored bottom-up, so cutting ten leaves the top ten without one.
  ico.resize(ico.size() - 10 * 4);
  const auto icon = load_icon(ico, 32);
  ASSERT_TRUE(icon.has_value());
  // The missing mask rows count as transparent: y = 9 is the last cut row and y = 10 the first
  // kept one.
  EXPECT_EQ(pixel_at(*icon, 3, 9)[3], 0);
  EXPECT_EQ(pixel_at(*icon, 3, 10)[3], 255);
  // The bottom-right pixel keeps its colour and, with its mask bit clear, is opaque.
  EXPECT_EQ(pixel_at(*icon, 31, 31), (Rgba{5, 6, 7, 255}));
}

// A metric of 0 or below falls back to 32, which picks the 32-pixel bitmap, shown by red tag 32.
TEST(IconLoader, MetricBelowOneLoadsAt32) {
  const Bytes ico = make_ico({solid(16, 16), solid(32, 32), solid(48, 48)});
  for (const int metric : {0, -1, -1000}) {
    EXPECT_EQ(icon_size_from_metric(metric), 32U);
    const auto icon = load_icon(ico, metric);
    ASSERT_TRUE(icon.has_value());
    EXPECT_EQ(icon->width, 32U);
    EXPECT_EQ(icon->height, 32U);
    EXPECT_EQ(pixel_at(*icon, 0, 0)[0], 32);
  }
}

// Each source's red tag equals its size, so the first pixel shows which bitmap was used, and the
// last pixel shows the tag reaches the far corner of the requested size.
TEST(IconLoader, ChoosesTheBestFittingBitmapAndScalesItToTheSize) {
  const Bytes ico =
      make_ico({solid(16, 16), solid(32, 32), solid(48, 48), TestImage{.size = 256, .png = true}});
  struct Case {
    int metric;
    std::uint8_t image;  // the tag of the image the pixels come from
  };
  const Case cases[] = {
      {16, 16},   // exact
      {32, 32},   // exact
      {24, 32},   // the closest larger one, scaled down
      {40, 48},   // the closest larger one, scaled down
      {12, 16},   // the closest larger one, scaled down
      {64, 48},   // nothing larger: the largest smaller one, scaled up
      {256, 48},  // the PNG image is passed over
  };
  for (const Case& c : cases) {
    const auto icon = load_icon(ico, c.metric);
    ASSERT_TRUE(icon.has_value()) << c.metric;
    EXPECT_EQ(icon->width, static_cast<std::uint32_t>(c.metric));
    EXPECT_EQ(icon->height, static_cast<std::uint32_t>(c.metric));
    EXPECT_EQ(icon->rgba.size(),
              static_cast<std::size_t>(c.metric) * static_cast<std::size_t>(c.metric) * 4);
    EXPECT_EQ(pixel_at(*icon, 0, 0)[0], c.image) << c.metric;
    EXPECT_EQ(pixel_at(*icon, icon->width - 1, icon->height - 1)[0], c.image) << c.metric;
  }
}

TEST(IconLoader, ScalingKeepsThePictureUpright) {
  // Red holds x and green holds y of the 16-pixel source. Scaled to 32, each output pixel comes
  // from half its coordinates rounded down, so (31, 0) comes from (15, 0) and (9, 20) from (4,
  // 10). y is not flipped.
  const TestImage image{
      .size = 16, .pixel = [](std::uint32_t x, std::uint32_t y) {
        return Rgba{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 0, 255};
      }};
  const auto icon = load_icon(make_ico({image}), 32);
  ASSERT_TRUE(icon.has_value());
  EXPECT_EQ(pixel_at(*icon, 0, 0), (Rgba{0, 0, 0, 255}));
  EXPECT_EQ(pixel_at(*icon, 31, 0), (Rgba{15, 0, 0, 255}));
  EXPECT_EQ(pixel_at(*icon, 0, 31), (Rgba{0, 15, 0, 255}));
  EXPECT_EQ(pixel_at(*icon, 9, 20), (Rgba{4, 10, 0, 255}));
}

struct Patch {
  std::size_t at;
  std::uint8_t value;
};

// Overwrites single bytes; a patch past the end is skipped, so the list can be applied to input of
// any length.
Bytes patched(Bytes bytes, std::initializer_list<Patch> patches) {
  for (const Patch& p : patches) {
    if (p.at < bytes.size()) bytes[p.at] = p.value;
  }
  return bytes;
}

TEST(IconLoader, MalformedGroupsGiveNone) {
  const Bytes good = make_ico({solid(32, 1)});
  ASSERT_TRUE(load_icon(good, 32).has_value());
  // The directory is 6 bytes, its one entry 16, then the image header.
  constexpr std::size_t entry = 6;
  // The image header starts at 6 + 16 = 22. From there, byte 4 starts the width, byte 8 the
  // height, byte 11 is the height's top byte, and byte 16 starts the compression field.
  constexpr std::size_t header = 22;
  // Byte entry + 13 is the second byte of the entry's data offset, so 0xff there moves the offset
  // from 22 to 65302, far past the file's end. A stacked height of 1 leaves no whole line for
  // colour and mask.
  const std::vector<Bytes> bad = {
      patched(good, {{2, 2}}),                             // a cursor group, not an icon group
      patched(good, {{4, 0}}),                             // no images
      patched(good, {{4, 0xff}, {5, 0xff}}),               // more entries than the file holds
      patched(good, {{entry + 13, 0xff}}),                 // the image lies past the end
      patched(good, {{header + 4, 0}}),                    // width 0
      patched(good, {{header + 11, 0x80}}),                // negative height
      patched(good, {{header + 8, 1}, {header + 9, 0}}),   // a stacked height of 1: not one line
      patched(good, {{header + 16, 3}}),                   // bit fields, not plain RGB
      patched(good, {{header, 12}}),                       // an old, shorter header
      make_ico({TestImage{.size = 256, .png = true}}),     // nothing but PNG
      make_ico({TestImage{.size = 32, .bit_count = 24}}),  // 24-bit colour
      Bytes(good.begin(), good.begin() + 5),               // a cut directory
  };
  // The index in the message names the case that failed.
  for (std::size_t i = 0; i < bad.size(); ++i) EXPECT_FALSE(load_icon(bad[i], 32).has_value()) << i;
}

// Sizes above largest_icon_size are refused, while the limit itself is accepted and the 32-pixel
// bitmap is scaled up to it.
TEST(IconLoader, SizesBeyondTheLargestAreRefused) {
  const Bytes ico = make_ico({solid(32, 1)});
  EXPECT_FALSE(load_icon(ico, 1 << 20).has_value());
  EXPECT_FALSE(load_icon(ico, static_cast<int>(largest_icon_size) + 1).has_value());
  EXPECT_TRUE(load_icon(ico, static_cast<int>(largest_icon_size)).has_value());
}

// The program's own icon group must decode at each of these sizes.
TEST(ProgramIcon, DecodesAtEveryBitmapSizeOfTheGroup) {
  for (const int size : {16, 24, 32, 48, 64}) {
    const auto icon = load_icon(program_icon_bytes(), size);
    ASSERT_TRUE(icon.has_value()) << size;
    EXPECT_EQ(icon->width, static_cast<std::uint32_t>(size));
    // A rounded square: the corner is clear, the middle opaque.
    EXPECT_EQ(pixel_at(*icon, 0, 0)[3], 0) << size;
    const auto half = static_cast<std::uint32_t>(size / 2);
    EXPECT_EQ(pixel_at(*icon, half, half)[3], 255) << size;
  }
}

TEST(ProgramIcon, DefaultWindowIconIsTheFallbackSize) {
  // In this test build the large-icon metric is 32, and the default window icon comes out 32 by
  // 32.
  EXPECT_EQ(system_large_icon_metric(), 32);
  const auto icon = default_window_icon();
  ASSERT_TRUE(icon.has_value());
  EXPECT_EQ(icon->width, 32U);
  EXPECT_EQ(icon->height, 32U);
}

}  // namespace
}  // namespace pexo::manifest
