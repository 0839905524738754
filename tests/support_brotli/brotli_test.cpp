/*
 * Checks the brotli wrapper. compress followed by decompress must reproduce the input across
 * quality and window settings and across starting output capacities. decompress must return none
 * for empty, truncated, garbage or over-long input rather than partial output. sample_page
 * supplies repetitive HTML that compresses well, and random_bytes supplies incompressible data.
 */
#include "brotli/brotli.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using pexo::brotli::compress;
using pexo::brotli::decompress;

std::vector<std::uint8_t> bytes_of(const std::string& text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

std::vector<std::uint8_t> sample_page() {
  std::string page = "<!doctype html><html lang=\"ko\"><head><meta charset=\"utf-8\"></head><body>";
  for (int i = 0; i < 500; ++i) page += "<p>문단 " + std::to_string(i) + "</p>\n";
  return bytes_of(page + "</body></html>");
}

std::vector<std::uint8_t> random_bytes(std::size_t n, std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<std::uint8_t> bytes(n);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
  return bytes;
}

// first_capacity is decompress's starting output size. Values of 0, 1, and 10 for 100000 random
// bytes force the output to grow, while the exact page size needs no growth.
TEST(Brotli, RoundTripsAtSeveralSettingsAndCapacities) {
  struct Case {
    std::vector<std::uint8_t> input;
    int quality;
    int window;
    std::size_t first_capacity;
  };
  const std::vector<Case> cases = {
      {sample_page(), 11, 22, 0},
      {sample_page(), 5, 16, 1},
      {sample_page(), 11, 22, sample_page().size()},
      {random_bytes(100000, 7), 1, 18, 10},  // incompressible, output outgrows the buffer
      {bytes_of("a"), 11, 22, 0},
  };
  for (const auto& c : cases) {
    const auto packed = compress(c.input, c.quality, c.window);
    const auto unpacked = decompress(packed, c.first_capacity);
    ASSERT_TRUE(unpacked.has_value()) << "size " << c.input.size() << " quality " << c.quality;
    EXPECT_EQ(*unpacked, c.input);
  }
  // With default settings the repetitive page must shrink below a quarter of its size.
  EXPECT_LT(compress(sample_page()).size(), sample_page().size() / 4);
}

TEST(Brotli, EmptyInputRoundTrips) {
  const auto packed = compress({});
  EXPECT_FALSE(packed.empty());  // a stream holds at least its end marker
  const auto unpacked = decompress(packed);
  ASSERT_TRUE(unpacked.has_value());
  EXPECT_TRUE(unpacked->empty());
}

TEST(Brotli, EmptyStreamIsNotAStream) {
  EXPECT_FALSE(decompress({}).has_value());
}

TEST(Brotli, TruncatedStreamGivesNone) {
  const auto packed = compress(sample_page());
  // The stream is cut after 1 byte, after half, and before its last byte; each cut must fail
  // rather than yield a prefix.
  for (const std::size_t keep : {std::size_t{1}, packed.size() / 2, packed.size() - 1}) {
    const std::vector<std::uint8_t> cut(packed.begin(),
                                        packed.begin() + static_cast<std::ptrdiff_t>(keep));
    EXPECT_FALSE(decompress(cut).has_value()) << "kept " << keep << " of " << packed.size();
  }
}

TEST(Brotli, GarbageGivesNone) {
  EXPECT_FALSE(decompress(bytes_of("this is not a brotli stream")).has_value());
  EXPECT_FALSE(decompress(random_bytes(4096, 3)).has_value());
}

TEST(Brotli, BytesAfterTheStreamGiveNone) {
  auto packed = compress(sample_page());
  // A single zero byte after an otherwise complete stream makes the whole decode fail.
  packed.push_back(0);
  EXPECT_FALSE(decompress(packed).has_value());
}

}  // namespace
