// Serving the manifest's web assets under the local origin: key forming, fallbacks, content type.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pexo::fw {

class AssetSource;

// The local origin is pexo://localhost (a custom URI scheme of the webview).
inline constexpr std::string_view local_scheme = "pexo";
inline constexpr std::string_view local_host = "localhost";

struct AssetResponse {
  std::vector<std::uint8_t> body;
  std::string content_type;
  std::string key;  // the asset key that answered
};

// The asset key for a request path as it stands in the address (percent-encoded,
// without query or fragment): percent-decoded, beginning with "/", "/" as the
// separator, no trailing "/"; the root is "/".
[[nodiscard]] std::string asset_key(std::string_view request_path);

// The keys tried for a key, in order: the key, key + ".html", key + "/index.html"
// (for the root "/index.html"), then "/index.html"; duplicates are dropped.
[[nodiscard]] std::vector<std::string> asset_candidates(std::string_view key);

// The content type for a key, from its extension (case-insensitive);
// application/octet-stream when it has none that is known.
[[nodiscard]] std::string_view asset_content_type(std::string_view key);

// The response for a request path: the first candidate the source holds, or
// none when no candidate hits. Thread-safe as far as the source is.
[[nodiscard]] std::optional<AssetResponse> serve_asset(const AssetSource& source,
                                                       std::string_view request_path);

}  // namespace pexo::fw
