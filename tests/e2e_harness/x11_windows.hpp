// A small X11 client for the end-to-end tests: finds a process's windows, reads their titles,
// resizes them and asks them to close the way a window manager does.
#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pexo::e2e {

struct WindowGeometry {
  int width = 0;
  int height = 0;
};

class X11Display {
 public:
  // Opens $DISPLAY; none when there is no display to open.
  [[nodiscard]] static std::optional<X11Display> open();

  X11Display(X11Display&&) noexcept;
  X11Display& operator=(X11Display&&) noexcept;
  ~X11Display();

  // The mapped top-level windows whose _NET_WM_PID is `pid`.
  [[nodiscard]] std::vector<unsigned long> windows_of(pid_t pid) const;
  // _NET_WM_NAME (UTF-8), or WM_NAME when that is missing.
  [[nodiscard]] std::optional<std::string> title(unsigned long window) const;
  [[nodiscard]] std::optional<WindowGeometry> geometry(unsigned long window) const;
  // What `xdotool windowsize` does: a configure request straight to the server.
  void resize(unsigned long window, int width, int height) const;
  // The WM_DELETE_WINDOW message of WM_PROTOCOLS, as a window manager sends it
  // for the close button; the client decides what to do with it.
  void request_close(unsigned long window) const;

 private:
  struct Connection;
  explicit X11Display(std::unique_ptr<Connection> connection);
  std::unique_ptr<Connection> connection_;
};

}  // namespace pexo::e2e
