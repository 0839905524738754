// The script that gives a page its call API (bridge.js, embedded at build time).
#pragma once

#include <string>
#include <string_view>

#include "framework/bridge/bridge_key.hpp"

namespace pexo::fw::bridge {

// The name under which the page script finds the native message handler:
// window.webkit.messageHandlers.pexo.
inline constexpr std::string_view message_handler_name = "pexo";

// The global through which the page calls: window.__PEXO__.invoke(command, args).
inline constexpr std::string_view page_api_name = "__PEXO__";

// bridge.js as it stands in the source tree.
extern const std::string_view page_script_source;

// The script for the pages of the application that drew `key`.
[[nodiscard]] std::string page_script(const BridgeKey& key);

}  // namespace pexo::fw::bridge
