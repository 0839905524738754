/*
 * Tests AssetTable both over the bundled table and over tables built by hand. The bundled table
 * should hold only the start page from the source tree, stored as a Brotli stream. get() decodes
 * that stream, while iterate() returns it as stored. SingleAssetTable owns bytes plus a one-slot
 * layout, so damaged streams can be fed to get(). The last test builds a CSP map with the
 * generator's layout to check how global and per-page hashes combine.
 */
#include "manifest/asset_table.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "brotli/brotli.hpp"
#include "manifest/bundled_assets.hpp"
#include "manifest/generator/file_bytes.hpp"
#include "manifest/generator/perfect_hash_layout.hpp"

namespace pexo::manifest {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytes_of(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

// Returns an empty string when the file cannot be read, so the comparisons that follow fail
// instead of crashing.
std::string start_page_on_disk() {
  const auto bytes = generator::read_file_bytes(PEXO_SOURCE_DIR "/public/desktop/index.html");
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

TEST(StartPage, IsTheThreeLinePageOf128Bytes) {
  const std::string page = start_page_on_disk();
  EXPECT_EQ(page,
            "<!doctype html>\r\n"
            "<html lang=\"ko\"><head><meta charset=\"utf-8\"><title>Pexo Ravude</title></head>\r\n"
            "<body>Loading\u2026</body></html>\r\n");
  EXPECT_EQ(page.size(), 128U);
}

TEST(BundledAssets, GetReturnsTheStartPage) {
  const AssetTable table = bundled_assets();
  const auto page = table.get("/index.html");
  ASSERT_TRUE(page.has_value());
  EXPECT_EQ(*page, bytes_of(start_page_on_disk()));
}

TEST(BundledAssets, EveryOtherKeyMisses) {
  const AssetTable table = bundled_assets();
  // Near misses of "/index.html" must all miss, such as no leading slash, other case, a doubled or
  // trailing slash, or another extension. Lookup compares whole keys byte for byte.
  constexpr std::array<std::string_view, 10> keys = {
      "/",           "index.html",   "",          "/index.htm",     "/index.html/",
      "/INDEX.HTML", "//index.html", "/index.js", "/assets/app.js", "/index.html.br"};
  for (const std::string_view key : keys) EXPECT_FALSE(table.get(key).has_value()) << key;
  // The same bytes and one more must not match by prefix.
  EXPECT_FALSE(table.get(std::string_view("/index.html\0", 12)).has_value());
}

TEST(BundledAssets, IterateYieldsTheStoredStreamUndecoded) {
  const AssetTable table = bundled_assets();
  const auto pairs = table.iterate();
  ASSERT_EQ(pairs.size(), 1U);
  EXPECT_EQ(pairs[0].first, "/index.html");
  const Bytes stored(pairs[0].second.begin(), pairs[0].second.end());
  // The table holds what the build's compressor makes of the page today.
  EXPECT_EQ(stored, brotli::compress(bytes_of(start_page_on_disk()), 11, 22));
  EXPECT_EQ(brotli::decompress(stored), bytes_of(start_page_on_disk()));
  // The compressed size is recorded as a test property and printed, for reporting only; nothing
  // asserts it.
  RecordProperty("stored_bytes", static_cast<int>(stored.size()));
  std::printf("start page: 128 bytes, stored as a %zu-byte Brotli stream\n", stored.size());
}

TEST(BundledAssets, NoCspHashes) {
  const AssetTable table = bundled_assets();
  EXPECT_TRUE(table.csp_hashes("/index.html").empty());
  EXPECT_TRUE(table.csp_hashes("/other.html").empty());
}

// A one-entry table over bytes of the test's own.
// With one pair (0, 0) and one entry every key lands on entry 0.
class SingleAssetTable {
 public:
  // Points entry 0 at stored_, which this object owns. Copying is deleted because a copied entry
  // would still refer to the source object's bytes.
  explicit SingleAssetTable(Bytes stored) : stored_(std::move(stored)) {
    entry_[0] = {"/index.html", stored_};
  }
  SingleAssetTable(const SingleAssetTable&) = delete;
  SingleAssetTable& operator=(const SingleAssetTable&) = delete;

  [[nodiscard]] AssetTable table() const {
    return AssetTable(AssetMap{7, pair_, entry_}, {}, CspHashMap{7, {}, {}});
  }

 private:
  Bytes stored_;
  std::array<Displacement, 1> pair_{};
  std::array<PerfectHashEntry<StoredBytes>, 1> entry_{};
};

TEST(AssetTable, DamagedStreamGivesNone) {
  const Bytes page = bytes_of(start_page_on_disk());
  const Bytes good = brotli::compress(page, 11, 22);
  // Checking the good stream first shows that the failures below come from the damage: a byte cut
  // off, a trailing zero byte, the first byte inverted, and no bytes at all.
  ASSERT_EQ(SingleAssetTable(good).table().get("/index.html"), page);

  Bytes truncated(good.begin(), good.end() - 1);
  Bytes trailing = good;
  trailing.push_back(0);
  Bytes flipped = good;
  flipped[0] ^= 0xff;
  for (const Bytes& damaged : {truncated, trailing, flipped, Bytes{}}) {
    // The temporary table object lives until the end of the full expression, which covers the
    // get() call.
    EXPECT_FALSE(SingleAssetTable(damaged).table().get("/index.html").has_value());
  }
}

TEST(AssetTable, CspHashesListTheGlobalOnesBeforeThePagesOwn) {
  const std::array<fw::CspHash, 2> global = {
      fw::CspHash{fw::CspSourceKind::Script, "'sha256-global-script'"},
      fw::CspHash{fw::CspSourceKind::Style, "'sha256-global-style'"}};
  const std::array<fw::CspHash, 1> page = {
      fw::CspHash{fw::CspSourceKind::Style, "'sha256-page-style'"}};
  const std::array<std::string_view, 1> keys = {"/index.html"};
  // The generator's layout supplies a hash key and displacements for the one CSP key. The asset
  // map gets the same key with no entries.
  const auto layout = generator::lay_out_perfect_hash(keys);
  ASSERT_TRUE(layout.has_value());
  const std::array<PerfectHashEntry<std::span<const fw::CspHash>>, 1> entries = {
      {{"/index.html", page}}};
  const AssetTable table(AssetMap{layout->hash_key, {}, {}}, global,
                         CspHashMap{layout->hash_key, layout->displacements, entries});

  // Expected order is the two global hashes first, then the page's own. A path with no entry still
  // gets the 2 global ones.
  const auto hashes = table.csp_hashes("/index.html");
  ASSERT_EQ(hashes.size(), 3U);
  EXPECT_EQ(hashes[0].hash, "'sha256-global-script'");
  EXPECT_EQ(hashes[1].hash, "'sha256-global-style'");
  EXPECT_EQ(hashes[2].hash, "'sha256-page-style'");
  EXPECT_EQ(hashes[2].kind, fw::CspSourceKind::Style);
  EXPECT_EQ(table.csp_hashes("/other.html").size(), 2U);
  // An empty asset map answers nothing.
  EXPECT_FALSE(table.get("/index.html").has_value());
}

}  // namespace
}  // namespace pexo::manifest
