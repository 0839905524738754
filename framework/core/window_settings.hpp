// What a webview window is created with; plain data shared by the core and the backends.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pexo::fw {

// Identifies one window for the life of the application; never reused.
using WindowId = std::uint64_t;

// A size in logical pixels (device-independent; the display's scale is applied by the platform).
struct LogicalSize {
  int width = 0;
  int height = 0;

  friend bool operator==(const LogicalSize&, const LogicalSize&) = default;
};

struct WindowSettings {
  std::string label;  // the window's and its webview's label; unique among open windows
  std::string url;    // the external address to load, already normalised
  std::string title;
  LogicalSize inner_size{800, 600};           // the webview's area
  std::optional<LogicalSize> min_inner_size;  // none: no minimum of our own
  bool devtools = true;                       // the developer tools may be opened
  bool zoom_hotkeys = false;                  // the webview's own keyboard and wheel zoom
};

}  // namespace pexo::fw
