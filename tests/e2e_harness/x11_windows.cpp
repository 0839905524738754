/*
 * Wraps one Xlib connection for the tests: open installs an error handler that ignores errors and
 * hands the display to a move-only object whose Connection closes it. windows_of starts at the
 * root's children and searches each subtree depth-first for viewable windows carrying the wanted
 * _NET_WM_PID. title, geometry, resize and request_close each make direct requests on that same
 * connection. Property owns the buffers that XGetWindowProperty returns and frees them with XFree.
 */
#include "x11_windows.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <utility>

namespace pexo::e2e {

// Owns the Display pointer, so the X11Display holding it closes the display exactly once, however
// often it is moved.
struct X11Display::Connection {
  Display* display = nullptr;
  ~Connection() {
    if (display != nullptr) XCloseDisplay(display);
  }
};

namespace {

// One property's raw bytes, freed with XFree.
struct Property {
  unsigned char* data = nullptr;
  unsigned long items = 0;
  Atom type = None;
  int format = 0;
  Property() = default;
  Property(const Property&) = delete;
  Property& operator=(const Property&) = delete;
  ~Property() {
    if (data != nullptr) XFree(data);
  }
};

// Reads from offset 0 up to 1 << 16 thirty-two-bit units without deleting the property; it counts
// as read only with Success and a non-null buffer.
bool read_property(Display* display, Window window, Atom name, Atom type, Property& out) {
  unsigned long after = 0;
  return XGetWindowProperty(display, window, name, 0, 1 << 16, False, type, &out.type, &out.format,
                            &out.items, &after, &out.data) == Success &&
         out.data != nullptr;
}

// A window whose _NET_WM_PID is a single 32-bit CARDINAL equal to pid and which is viewable is
// recorded, and its children are skipped; any other window is searched below.
void collect(Display* display, Window window, Atom pid_atom, pid_t pid,
             std::vector<unsigned long>& found) {
  Property property;
  if (read_property(display, window, pid_atom, XA_CARDINAL, property) && property.format == 32 &&
      property.items == 1) {
    // Format-32 properties come back as an array of long.
    const long value = *reinterpret_cast<const long*>(property.data);
    XWindowAttributes attributes{};
    if (value == pid && XGetWindowAttributes(display, window, &attributes) != 0 &&
        attributes.map_state == IsViewable) {
      found.push_back(window);
      return;
    }
  }
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  // A zero return, as for a window that has just vanished, ends this branch without an error.
  if (XQueryTree(display, window, &root, &parent, &children, &count) == 0) return;
  for (unsigned int i = 0; i < count; ++i) collect(display, children[i], pid_atom, pid, found);
  if (children != nullptr) XFree(children);
}

// Windows of other clients can vanish between two requests; such an error is
// no reason to end the test process, which is what Xlib's default handler does.
int ignore_errors(Display*, XErrorEvent*) {
  return 0;
}

}  // namespace

X11Display::X11Display(std::unique_ptr<Connection> connection)
    : connection_(std::move(connection)) {}
X11Display::X11Display(X11Display&&) noexcept = default;
X11Display& X11Display::operator=(X11Display&&) noexcept = default;
X11Display::~X11Display() = default;

// Xlib's error handler is process-wide, so after the first successful open it applies to every
// display in the process.
std::optional<X11Display> X11Display::open() {
  auto connection = std::make_unique<Connection>();
  connection->display = XOpenDisplay(nullptr);
  if (connection->display == nullptr) return std::nullopt;
  XSetErrorHandler(ignore_errors);
  return X11Display(std::move(connection));
}

std::vector<unsigned long> X11Display::windows_of(pid_t pid) const {
  Display* display = connection_->display;
  std::vector<unsigned long> found;
  // Only the top levels and one level below are walked: without a window
  // manager the program's windows are children of the root.
  const Atom pid_atom = XInternAtom(display, "_NET_WM_PID", False);
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0) {
    return found;
  }
  for (unsigned int i = 0; i < count; ++i) collect(display, children[i], pid_atom, pid, found);
  if (children != nullptr) XFree(children);
  return found;
}

// Prefers the UTF-8 _NET_WM_NAME and falls back to WM_NAME of any type. Only format-8 data is
// taken, so items is the byte count.
std::optional<std::string> X11Display::title(unsigned long window) const {
  Display* display = connection_->display;
  Property utf8;
  const Atom net_wm_name = XInternAtom(display, "_NET_WM_NAME", False);
  const Atom utf8_string = XInternAtom(display, "UTF8_STRING", False);
  if (read_property(display, window, net_wm_name, utf8_string, utf8) && utf8.format == 8) {
    return std::string(reinterpret_cast<const char*>(utf8.data), utf8.items);
  }
  Property plain;
  if (read_property(display, window, XA_WM_NAME, AnyPropertyType, plain) && plain.format == 8) {
    return std::string(reinterpret_cast<const char*>(plain.data), plain.items);
  }
  return std::nullopt;
}

// XWindowAttributes reports the inside size, without the border width.
std::optional<WindowGeometry> X11Display::geometry(unsigned long window) const {
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(connection_->display, window, &attributes) == 0) return std::nullopt;
  return WindowGeometry{attributes.width, attributes.height};
}

void X11Display::resize(unsigned long window, int width, int height) const {
  // XResizeWindow only queues the request and awaits no reply; the XFlush below sends it at once.
  XResizeWindow(connection_->display, window, static_cast<unsigned int>(width),
                static_cast<unsigned int>(height));
  XFlush(connection_->display);
}

void X11Display::request_close(unsigned long window) const {
  Display* display = connection_->display;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  // The first data word names the protocol being invoked; the second carries the timestamp.
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask, the event goes only to the client that created the window, as a
  // ClientMessage.
  XSendEvent(display, window, False, NoEventMask, &event);
  XFlush(display);
}

}  // namespace pexo::e2e
