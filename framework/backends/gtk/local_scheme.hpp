// The local origin pexo://localhost on a web context: its requests answered by the core's asset
// server.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <optional>
#include <string_view>

#include "framework/core/asset_protocol.hpp"

namespace pexo::fw::gtk {

// Takes the request path (percent-encoded, no query) and gives the asset, or none.
using LocalServer = std::function<std::optional<AssetResponse>(std::string_view path)>;

// Registers the local scheme on `context`, secure (pages there are secure
// contexts) and CORS-enabled. Requests for the local host go to `server`;
// those for any other host of the scheme, and misses, are answered 404.
// Must be called before the context's first webview loads anything.
void register_local_scheme(WebKitWebContext* context, LocalServer server);

}  // namespace pexo::fw::gtk
