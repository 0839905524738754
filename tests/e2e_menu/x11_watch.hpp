// What the end-to-end tests see of the display besides windows: the requests a client sends
// the window manager (there is none on the test display), and screenshots.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace pexo::e2e {

// Listens on the root window for the client messages that ask a window
// manager to iconify or maximise a window.
class WindowManagerRequests {
 public:
  [[nodiscard]] static std::optional<WindowManagerRequests> open();
  WindowManagerRequests(WindowManagerRequests&&) noexcept;
  WindowManagerRequests& operator=(WindowManagerRequests&&) noexcept;
  ~WindowManagerRequests();

  // Waits up to `timeout` for WM_CHANGE_STATE with IconicState for `window`.
  [[nodiscard]] bool wait_iconify(unsigned long window, std::chrono::milliseconds timeout);
  // Waits up to `timeout` for _NET_WM_STATE adding both maximised states to `window`.
  [[nodiscard]] bool wait_maximize(unsigned long window, std::chrono::milliseconds timeout);

 private:
  struct Connection;
  explicit WindowManagerRequests(std::unique_ptr<Connection> connection);
  [[nodiscard]] bool wait(unsigned long window, bool iconify, std::chrono::milliseconds timeout);
  std::unique_ptr<Connection> connection_;
};

// Writes what the screen shows inside `window`'s rectangle (menus over it
// included) as a PNG file. False when the window or the file cannot be had.
[[nodiscard]] bool save_screenshot(unsigned long window, const std::string& path);

}  // namespace pexo::e2e
