// One top-level GTK window: a slot for the menu bar above a WebKit webview.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/backends/gtk/gobject_ptr.hpp"
#include "framework/backends/gtk/gtk_bridge.hpp"
#include "framework/core/window_settings.hpp"

namespace pexo::fw::gtk {

// The inner size is the webview's area: a menu bar lies outside it, so the
// window is taller by the bar, as where the menu bar is outside the client area.
class NativeWindow {
 public:
  static constexpr std::string_view reload_script = "window.location.reload();";

  struct Events {
    // The window has been destroyed (close button, close request, or the
    // platform). May destroy this object.
    std::function<void()> destroyed;
    // The webview committed to a new address.
    std::function<void(std::string_view url)> committed;
    // A page script posted a message to the bridge.
    WebviewBridge::OnMessage page_message;
  };

  // Creates and shows the window and starts loading settings.url, with
  // `page_scripts` at document start in the top frame of every page.
  // `icon` may be null (no icon).
  NativeWindow(WebKitWebContext* context, const WindowSettings& settings, GdkPixbuf* icon,
               const std::vector<std::string>& page_scripts, Events events);
  NativeWindow(const NativeWindow&) = delete;
  NativeWindow& operator=(const NativeWindow&) = delete;
  // Destroys the GTK window if it still exists, without reporting it.
  ~NativeWindow();

  void set_title(std::string_view title);
  // Hands the script to the webview; the outcome is not awaited. Once the
  // page's web process has gone there is no page to run a script in: the
  // page's own reload (`reload_script`, what the menu's reload sends) then
  // reloads the webview in a new web process, and any other script is dropped.
  void evaluate(std::string_view script);
  void open_devtools();
  void close_devtools();
  [[nodiscard]] bool devtools_open() const;
  void present();
  // Asks the window to close as its close button does; the window goes (and
  // `destroyed` fires) from the loop, not from inside this call.
  void request_close();
  // The webview's size in logical pixels: its allocation once laid out,
  // before that the size the window is about to give it.
  [[nodiscard]] LogicalSize inner_size() const;
  // Puts `bar` into the menu slot (replacing what was there) and makes the
  // window taller by the bar, so the webview keeps its size.
  void set_menu_bar(GtkWidget* bar);

  [[nodiscard]] GtkWindow* window() const { return GTK_WINDOW(window_.get()); }
  [[nodiscard]] WebKitWebView* webview() const { return WEBKIT_WEB_VIEW(webview_.get()); }

 private:
  static void on_destroy(GtkWidget* widget, gpointer self);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer self);
  static gboolean on_key_press(GtkWidget* widget, GdkEventKey* event, gpointer self);
  static gboolean on_scroll(GtkWidget* widget, GdkEventScroll* event, gpointer self);
  static gboolean on_close_idle(gpointer self);
  static void on_web_process_terminated(WebKitWebView* view,
                                        WebKitWebProcessTerminationReason reason, gpointer self);
  void zoom_by(int steps);
  [[nodiscard]] int menu_slot_height() const;

  Events events_;
  bool devtools_ = false;
  bool zoom_hotkeys_ = false;
  bool destroyed_ = false;
  // The web process ended (crashed, killed, out of memory) and no page has
  // been committed since.
  bool page_gone_ = false;
  GObjectPtr<GtkWidget> window_;
  GObjectPtr<GtkWidget> menu_slot_;
  GObjectPtr<GtkWidget> webview_;
  std::optional<WebviewBridge> bridge_;
  SourcePtr close_request_;
  // Declared last: disconnected before the widgets are released.
  SignalConnection destroy_handler_;
  SignalConnection load_handler_;
  SignalConnection create_handler_;
  SignalConnection key_handler_;
  SignalConnection scroll_handler_;
  SignalConnection terminated_handler_;
};

}  // namespace pexo::fw::gtk
