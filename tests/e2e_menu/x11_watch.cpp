/*
 * Watches an X display for the requests a program sends a window manager, and copies a window's
 * on-screen area to a PNG file. WindowManagerRequests::open connects, selects SubstructureNotify
 * on the root window and syncs, so messages sent after it returns are queued on that connection.
 * wait_iconify and wait_maximize then drain that queue until a matching ClientMessage for the
 * given window arrives or the timeout passes. save_screenshot opens its own connection, finds the
 * window's size and root position, grabs that rectangle of the root and hands the RGB bytes to
 * gdk-pixbuf.
 */
#include "x11_watch.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <poll.h>

#include <cstdint>
#include <thread>
#include <vector>

namespace pexo::e2e {

// Owns the Xlib connection; its destructor closes it, so the display stays open exactly as long as
// the WindowManagerRequests holding it, moves included.
struct WindowManagerRequests::Connection {
  Display* display = nullptr;
  ~Connection() {
    if (display != nullptr) XCloseDisplay(display);
  }
};

WindowManagerRequests::WindowManagerRequests(std::unique_ptr<Connection> connection)
    : connection_(std::move(connection)) {}
// Defaulted here rather than in the header because unique_ptr<Connection> needs the complete
// Connection type to be destroyed or move-assigned.
WindowManagerRequests::WindowManagerRequests(WindowManagerRequests&&) noexcept = default;
WindowManagerRequests& WindowManagerRequests::operator=(WindowManagerRequests&&) noexcept = default;
WindowManagerRequests::~WindowManagerRequests() = default;

std::optional<WindowManagerRequests> WindowManagerRequests::open() {
  auto connection = std::make_unique<Connection>();
  connection->display = XOpenDisplay(nullptr);
  if (connection->display == nullptr) return std::nullopt;
  // Requests for the window manager go to the root with SubstructureRedirect
  // and SubstructureNotify; any client selecting the second sees them.
  XSelectInput(connection->display, DefaultRootWindow(connection->display), SubstructureNotifyMask);
  // The round trip puts the selection in effect at the server before open returns; a request sent
  // earlier would not be delivered to this connection.
  XSync(connection->display, False);
  return WindowManagerRequests(std::move(connection));
}

bool WindowManagerRequests::wait_iconify(unsigned long window, std::chrono::milliseconds timeout) {
  return wait(window, true, timeout);
}

bool WindowManagerRequests::wait_maximize(unsigned long window, std::chrono::milliseconds timeout) {
  return wait(window, false, timeout);
}

bool WindowManagerRequests::wait(unsigned long window, bool iconify,
                                 std::chrono::milliseconds timeout) {
  Display* display = connection_->display;
  const Atom change_state = XInternAtom(display, "WM_CHANGE_STATE", False);
  const Atom net_state = XInternAtom(display, "_NET_WM_STATE", False);
  const auto vertical =
      static_cast<long>(XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_VERT", False));
  const auto horizontal =
      static_cast<long>(XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_HORZ", False));
  // The _NET_WM_STATE action that adds properties, as opposed to removing or toggling them.
  constexpr long kAdd = 1;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // Queued events are drained first, then poll waits at most 50 ms for more, so the deadline is
  // checked roughly every 50 ms.
  while (std::chrono::steady_clock::now() < deadline) {
    while (XPending(display) > 0) {
      XEvent event{};
      XNextEvent(display, &event);
      // Every other event, including messages for other windows, is consumed here and dropped, so
      // a later wait cannot see it.
      if (event.type != ClientMessage || event.xclient.window != window) continue;
      const XClientMessageEvent& message = event.xclient;
      if (iconify && message.message_type == change_state && message.data.l[0] == IconicState) {
        return true;
      }
      if (!iconify && message.message_type == net_state && message.data.l[0] == kAdd) {
        const long a = message.data.l[1];
        const long b = message.data.l[2];
        // The two properties may come in either order; a message adding only one of them does not
        // count.
        if ((a == vertical && b == horizontal) || (a == horizontal && b == vertical)) return true;
      }
    }
    pollfd descriptor{ConnectionNumber(display), POLLIN, 0};
    (void)::poll(&descriptor, 1, 50);
  }
  return false;
}

namespace {

struct CloseDisplay {
  void operator()(Display* display) const { XCloseDisplay(display); }
};

}  // namespace

bool save_screenshot(unsigned long window, const std::string& path) {
  // A null display is never passed to the deleter, and any opened one is closed on every return
  // path.
  const std::unique_ptr<Display, CloseDisplay> connection(XOpenDisplay(nullptr));
  Display* display = connection.get();
  if (display == nullptr) return false;
  bool saved = false;
  XWindowAttributes attributes{};
  int x = 0;
  int y = 0;
  Window child = 0;
  const Window root = DefaultRootWindow(display);
  // The window's origin in root coordinates; the image is taken from the root so anything drawn
  // over the window is captured too.
  if (XGetWindowAttributes(display, window, &attributes) != 0 &&
      XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &child) != 0) {
    XImage* image = XGetImage(display, root, x, y, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (image != nullptr) {
      const int width = image->width;
      const int height = image->height;
      // Three bytes per pixel with no row padding, matching the width * 3 rowstride given to
      // gdk-pixbuf below.
      std::vector<guchar> rgb(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                              3);
      std::size_t at = 0;
      for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
          // The test display is 24-bit TrueColor: eight bits per colour.
          const unsigned long pixel = XGetPixel(image, column, row);
          // For pixel 0x336699 this gives red 0x33, green 0x66 and blue 0x99.
          rgb[at++] = static_cast<guchar>((pixel & image->red_mask) >> 16);
          rgb[at++] = static_cast<guchar>((pixel & image->green_mask) >> 8);
          rgb[at++] = static_cast<guchar>(pixel & image->blue_mask);
        }
      }
      XDestroyImage(image);
      // The pixbuf wraps rgb without copying and has no destroy function, so it is released before
      // rgb goes out of scope.
      GdkPixbuf* picture = gdk_pixbuf_new_from_data(rgb.data(), GDK_COLORSPACE_RGB, FALSE, 8, width,
                                                    height, width * 3, nullptr, nullptr);
      if (picture != nullptr) {
        saved = gdk_pixbuf_save(picture, path.c_str(), "png", nullptr, nullptr) != FALSE;
        g_object_unref(picture);
      }
    }
  }
  return saved;
}

}  // namespace pexo::e2e
