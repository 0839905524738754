/*
 * Turns a request path into an asset and its content type. asset_key decodes and normalises the
 * path, asset_candidates lists the keys to try, and serve_asset returns the first candidate the
 * source holds.
 */
#include "framework/core/asset_protocol.hpp"

#include <array>
#include <utility>

#include "framework/core/app_manifest.hpp"

namespace pexo::fw {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// URL Standard, percent-decode: a "%" not followed by two hex digits stays as it is.
std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Two more characters must follow the percent sign: "%41" becomes "A", while a trailing "%4"
    // is kept as it is.
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = hex_value(text[i + 1]);
      const int low = hex_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool ends_with_ignoring_case(std::string_view text, std::string_view suffix) {
  if (text.size() < suffix.size()) return false;
  const std::string_view tail = text.substr(text.size() - suffix.size());
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    // The suffix is compared as given, so only lowercase extensions match; ".PNG" still matches
    // ".png".
    if (ascii_lower(tail[i]) != suffix[i]) return false;
  }
  return true;
}

struct ContentType {
  std::string_view extension;
  std::string_view type;
};

constexpr std::array content_types{
    ContentType{".html", "text/html"},        ContentType{".js", "text/javascript"},
    ContentType{".css", "text/css"},          ContentType{".svg", "image/svg+xml"},
    ContentType{".png", "image/png"},         ContentType{".ico", "image/x-icon"},
    ContentType{".json", "application/json"}, ContentType{".wasm", "application/wasm"},
    ContentType{".woff2", "font/woff2"},
};

}  // namespace

std::string asset_key(std::string_view request_path) {
  std::string key = percent_decode(request_path);
  // "app.js" becomes "/app.js"; trailing slashes go but the root stays: "/docs/" becomes "/docs",
  // "///" becomes "/".
  if (!key.starts_with('/')) key.insert(key.begin(), '/');
  while (key.size() > 1 && key.ends_with('/')) key.pop_back();
  return key;
}

std::vector<std::string> asset_candidates(std::string_view key) {
  std::vector<std::string> candidates;
  auto add = [&candidates](std::string candidate) {
    // Duplicates are dropped: the key "/" gives "/", "/.html" and "/index.html", the last one
    // added once.
    for (const auto& known : candidates) {
      if (known == candidate) return;
    }
    candidates.push_back(std::move(candidate));
  };
  add(std::string(key));
  add(std::string(key) + ".html");
  add(key == "/" ? std::string("/index.html") : std::string(key) + "/index.html");
  // Any path the source lacks falls back to the root page.
  add("/index.html");
  return candidates;
}

std::string_view asset_content_type(std::string_view key) {
  // Only the last path segment can carry the extension.
  const std::size_t slash = key.rfind('/');
  // "/v1.2/app" yields the name "app", so a dot in a folder name cannot select a type.
  const std::string_view name = slash == std::string_view::npos ? key : key.substr(slash + 1);
  for (const auto& entry : content_types) {
    if (ends_with_ignoring_case(name, entry.extension)) return entry.type;
  }
  return "application/octet-stream";
}

std::optional<AssetResponse> serve_asset(const AssetSource& source, std::string_view request_path) {
  for (auto& candidate : asset_candidates(asset_key(request_path))) {
    if (auto body = source.get(candidate)) {
      AssetResponse response;
      response.body = std::move(*body);
      // The type comes from the candidate that matched: "/about" served from "/about.html" is
      // text/html.
      response.content_type = std::string(asset_content_type(candidate));
      response.key = std::move(candidate);
      return response;
    }
  }
  return std::nullopt;
}

}  // namespace pexo::fw
