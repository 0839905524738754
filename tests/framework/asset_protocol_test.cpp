/*
 * Tests the asset protocol's pure helpers. asset_key turns a request path into a lookup key,
 * asset_candidates lists the keys tried for it, and asset_content_type picks a MIME type from a
 * key's extension. serve_asset combines them, asking a source for each candidate in turn.
 * MapAssets records every key it is asked for, so the order of lookups can be checked.
 */
#include "framework/core/asset_protocol.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "framework/core/app_manifest.hpp"

namespace pexo::fw {
namespace {

// An asset source over a map, counting lookups.
class MapAssets final : public AssetSource {
 public:
  explicit MapAssets(std::map<std::string, std::string> files) : files_(std::move(files)) {}
  void setup(App&) override {}
  std::optional<std::vector<std::uint8_t>> get(std::string_view key) const override {
    // Recorded before the lookup, so misses are listed too; the member is mutable because get is
    // const.
    asked.emplace_back(key);
    const auto found = files_.find(std::string(key));
    if (found == files_.end()) return std::nullopt;
    return std::vector<std::uint8_t>(found->second.begin(), found->second.end());
  }
  std::vector<std::pair<std::string_view, std::span<const std::uint8_t>>> iterate() const override {
    return {};
  }
  std::vector<CspHash> csp_hashes(std::string_view) const override { return {}; }

  mutable std::vector<std::string> asked;

 private:
  std::map<std::string, std::string> files_;
};

TEST(AssetKey, FormsKeysFromRequestPaths) {
  // A leading slash is added and an empty or all-slash path becomes "/". Trailing slashes are
  // dropped after decoding, so "/docs%2F" ends as "/docs" while "/%2Fx" keeps its inner double
  // slash. Escapes become raw bytes, and a "%" not followed by two hex digits, as in "/100%",
  // "/%zz" or "/%4", stays literal.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", "/"},
      {"/", "/"},
      {"//", "/"},
      {"/index.html", "/index.html"},
      {"index.html", "/index.html"},
      {"/docs/", "/docs"},
      {"/docs///", "/docs"},
      {"/a/b/c.js", "/a/b/c.js"},
      {"/a%20b.html", "/a b.html"},
      {"/%ED%95%9C.html", "/\xED\x95\x9C.html"},
      {"/%2Fx", "//x"},
      {"/100%", "/100%"},
      {"/%zz", "/%zz"},
      {"/%4", "/%4"},
      {"/%41%42", "/AB"},
      {"/docs%2F", "/docs"},
  };
  for (const auto& [path, key] : cases) EXPECT_EQ(asset_key(path), key) << path;
}

TEST(AssetCandidates, TriesKeyThenHtmlThenIndexThenRootIndex) {
  // The root index comes last as the catch-all.
  EXPECT_EQ(asset_candidates("/docs"),
            (std::vector<std::string>{"/docs", "/docs.html", "/docs/index.html", "/index.html"}));
  // For "/" the third candidate is already "/index.html", so it is not listed twice; for
  // "/index.html" the first candidate is the root index itself.
  EXPECT_EQ(asset_candidates("/"), (std::vector<std::string>{"/", "/.html", "/index.html"}));
  EXPECT_EQ(
      asset_candidates("/index.html"),
      (std::vector<std::string>{"/index.html", "/index.html.html", "/index.html/index.html"}));
}

TEST(AssetContentType, FollowsTheExtensionOfTheKey) {
  // Matching ignores case and looks only at the last extension of the last segment, so
  // "/page.html.gz" and "/dir.html/file" are not HTML. An extension not in the table, such as
  // ".woff", gives application/octet-stream.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"/index.html", "text/html"},
      {"/INDEX.HTML", "text/html"},
      {"/app.js", "text/javascript"},
      {"/site.css", "text/css"},
      {"/logo.svg", "image/svg+xml"},
      {"/logo.png", "image/png"},
      {"/favicon.ico", "image/x-icon"},
      {"/data.json", "application/json"},
      {"/code.wasm", "application/wasm"},
      {"/font.woff2", "font/woff2"},
      {"/font.woff", "application/octet-stream"},
      {"/README", "application/octet-stream"},
      {"/", "application/octet-stream"},
      {"/dir.html/file", "application/octet-stream"},
      {"/page.html.gz", "application/octet-stream"},
  };
  for (const auto& [key, type] : cases) EXPECT_EQ(asset_content_type(key), type) << key;
}

TEST(ServeAsset, FallsBackInOrderAndTypesByTheKeyThatHit) {
  // There is no "/docs/index.html" and no "/guide.html", so each case shows which candidate hits.
  const MapAssets assets({{"/index.html", "start"},
                          {"/docs.html", "docs page"},
                          {"/guide/index.html", "guide"},
                          {"/app.js", "code"}});
  struct Case {
    std::string_view path;
    std::string_view body;
    std::string_view key;
    std::string_view type;
  };
  // "/docs/" loses its slash and hits "/docs.html", "/guide" hits its folder index, and
  // "/app%2Ejs" decodes to "/app.js". A missing file of any extension falls back to the root index
  // and is typed text/html from that key.
  const Case cases[] = {
      {"/", "start", "/index.html", "text/html"},
      {"", "start", "/index.html", "text/html"},
      {"/docs", "docs page", "/docs.html", "text/html"},
      {"/docs/", "docs page", "/docs.html", "text/html"},
      {"/guide", "guide", "/guide/index.html", "text/html"},
      {"/app.js", "code", "/app.js", "text/javascript"},
      {"/app%2Ejs", "code", "/app.js", "text/javascript"},
      {"/missing.png", "start", "/index.html", "text/html"},
      {"/deep/missing/path", "start", "/index.html", "text/html"},
  };
  for (const auto& c : cases) {
    const auto response = serve_asset(assets, c.path);
    ASSERT_TRUE(response) << c.path;
    EXPECT_EQ(std::string(response->body.begin(), response->body.end()), c.body) << c.path;
    EXPECT_EQ(response->key, c.key) << c.path;
    EXPECT_EQ(response->content_type, c.type) << c.path;
  }
}

TEST(ServeAsset, AsksInTheOrderOfTheCandidatesAndMissesWithoutRootIndex) {
  const MapAssets assets(std::map<std::string, std::string>{{"/other.html", "x"}});
  // Every candidate misses, the root index included, so nothing is served.
  EXPECT_FALSE(serve_asset(assets, "/docs"));
  // Each candidate is asked for exactly once, in order.
  EXPECT_EQ(assets.asked,
            (std::vector<std::string>{"/docs", "/docs.html", "/docs/index.html", "/index.html"}));
}

}  // namespace
}  // namespace pexo::fw
