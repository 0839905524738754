// Brotli compression (for build tools) and strict decompression of embedded assets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace pexo::brotli {

// Compresses `bytes` into one complete Brotli stream. The encoder clamps
// `quality` to 0..11 and `window` (log2 of the window size) to 10..24.
// Only running out of memory can make the encoder fail; that aborts.
[[nodiscard]] std::vector<std::uint8_t> compress(std::span<const std::uint8_t> bytes,
                                                 int quality = 11, int window = 22);

// Decompresses one complete Brotli stream. `first_capacity` is the size the
// output buffer starts with (the expected size, when known); it grows as needed.
// A damaged or truncated stream, or bytes after the end of the stream, give none.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> decompress(
    std::span<const std::uint8_t> bytes, std::size_t first_capacity = 0);

}  // namespace pexo::brotli
