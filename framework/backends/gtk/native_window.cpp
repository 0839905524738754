#include "framework/backends/gtk/native_window.hpp"

#include <algorithm>
#include <cmath>

namespace pexo::fw::gtk {
namespace {

constexpr double zoom_step = 1.1;
constexpr double zoom_min = 0.25;
constexpr double zoom_max = 5.0;

// Control and no other modifier that accelerators look at (Caps Lock and the like do not count).
bool only_control(guint state) {
  const auto relevant = static_cast<guint>(gtk_accelerator_get_default_mod_mask());
  return (state & relevant) == static_cast<guint>(GDK_CONTROL_MASK);
}

std::string valid_utf8(std::string_view text) {
  const GCharPtr valid(g_utf8_make_valid(text.data(), static_cast<gssize>(text.size())));
  return std::string(valid.get());
}

}  // namespace

NativeWindow::NativeWindow(WebKitWebContext* context, const WindowSettings& settings,
                           GdkPixbuf* icon, const std::vector<std::string>& page_scripts,
                           Events events)
    : events_(std::move(events)),
      devtools_(settings.devtools),
      zoom_hotkeys_(settings.zoom_hotkeys),
      window_(GObjectPtr<GtkWidget>::share(gtk_window_new(GTK_WINDOW_TOPLEVEL))),
      menu_slot_(GObjectPtr<GtkWidget>::share(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0))),
      webview_(GObjectPtr<GtkWidget>::share(GTK_WIDGET(g_object_new(
          WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
          GObjectPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new()).get(),
          nullptr)))) {
  // Before the first load, so that its document has the scripts too.
  bridge_.emplace(webkit_web_view_get_user_content_manager(webview()), page_scripts,
                  events_.page_message);
  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_box_pack_start(GTK_BOX(column), menu_slot_.get(), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(column), webview_.get(), TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(window_.get()), column);

  WebKitSettings* web_settings = webkit_web_view_get_settings(webview());
  webkit_settings_set_enable_developer_extras(web_settings, settings.devtools ? TRUE : FALSE);

  const std::string title = valid_utf8(settings.title);
  gtk_window_set_title(window(), title.c_str());
  if (icon != nullptr) gtk_window_set_icon(window(), icon);
  // The minimum is the webview's: the window's own follows from it plus the
  // menu slot, and GTK hands it to the window manager as a size hint.
  if (settings.min_inner_size) {
    gtk_widget_set_size_request(webview_.get(), settings.min_inner_size->width,
                                settings.min_inner_size->height);
  }
  gtk_window_set_default_size(window(), settings.inner_size.width, settings.inner_size.height);

  destroy_handler_ = connect_signal(window_.get(), "destroy", G_CALLBACK(&on_destroy), this);
  key_handler_ = connect_signal(window_.get(), "key-press-event", G_CALLBACK(&on_key_press), this);
  scroll_handler_ = connect_signal(webview_.get(), "scroll-event", G_CALLBACK(&on_scroll), this);
  load_handler_ =
      connect_signal(webview_.get(), "load-changed", G_CALLBACK(&on_load_changed), this);
  create_handler_ = connect_signal(webview_.get(), "create", G_CALLBACK(&on_create), this);
  terminated_handler_ = connect_signal(webview_.get(), "web-process-terminated",
                                       G_CALLBACK(&on_web_process_terminated), this);

  gtk_widget_show_all(window_.get());
  webkit_web_view_load_uri(webview(), settings.url.c_str());
}

NativeWindow::~NativeWindow() {
  // Teardown is not a close: nothing is reported.
  destroy_handler_.disconnect();
  load_handler_.disconnect();
  create_handler_.disconnect();
  key_handler_.disconnect();
  scroll_handler_.disconnect();
  terminated_handler_.disconnect();
  close_request_.reset();
  if (!destroyed_) gtk_widget_destroy(window_.get());
}

void NativeWindow::set_title(std::string_view title) {
  const std::string text = valid_utf8(title);
  gtk_window_set_title(window(), text.c_str());
}

void NativeWindow::evaluate(std::string_view script) {
  if (page_gone_) {
    // The engine would only report that no page is there. A reload is what
    // brings one back: the webview starts a new web process for it.
    if (script == reload_script) webkit_web_view_reload(webview());
    return;
  }
  webkit_web_view_evaluate_javascript(webview(), script.data(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
}

void NativeWindow::open_devtools() {
  // Without developer extras the webview has no inspector to show.
  if (devtools_) webkit_web_inspector_show(webkit_web_view_get_inspector(webview()));
}

void NativeWindow::close_devtools() {
  webkit_web_inspector_close(webkit_web_view_get_inspector(webview()));
}

bool NativeWindow::devtools_open() const {
  // The inspector has a view of its own from show() until it closes, by
  // close() or by the user; docked or in a window of its own.
  return webkit_web_inspector_get_web_view(webkit_web_view_get_inspector(webview())) != nullptr;
}

void NativeWindow::present() {
  gtk_window_present(window());
}

void NativeWindow::request_close() {
  if (close_request_) return;
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(source, &on_close_idle, this, nullptr);
  g_source_attach(source, nullptr);
  close_request_ = SourcePtr(source);
}

gboolean NativeWindow::on_close_idle(gpointer self) {
  auto* window = static_cast<NativeWindow*>(self);
  window->close_request_ = SourcePtr();
  GdkWindow* surface = gtk_widget_get_window(window->window_.get());
  if (surface == nullptr) {
    // Never shown on screen: there is no close button to press.
    gtk_widget_destroy(window->window_.get());
    return G_SOURCE_REMOVE;
  }
  // The event the window system sends for the close button: handlers of
  // delete-event may keep the window, otherwise GTK destroys it.
  GdkEvent* event = gdk_event_new(GDK_DELETE);
  event->any.window = GDK_WINDOW(g_object_ref(surface));
  event->any.send_event = TRUE;
  gtk_main_do_event(event);
  gdk_event_free(event);
  return G_SOURCE_REMOVE;
}

LogicalSize NativeWindow::inner_size() const {
  if (gtk_widget_get_mapped(webview_.get())) {
    return {gtk_widget_get_allocated_width(webview_.get()),
            gtk_widget_get_allocated_height(webview_.get())};
  }
  int width = 0;
  int height = 0;
  gtk_window_get_size(window(), &width, &height);
  return {width, height - menu_slot_height()};
}

void NativeWindow::set_menu_bar(GtkWidget* bar) {
  const LogicalSize inner = inner_size();
  GList* children = gtk_container_get_children(GTK_CONTAINER(menu_slot_.get()));
  for (GList* child = children; child != nullptr; child = child->next) {
    gtk_container_remove(GTK_CONTAINER(menu_slot_.get()), GTK_WIDGET(child->data));
  }
  g_list_free(children);
  gtk_box_pack_start(GTK_BOX(menu_slot_.get()), bar, FALSE, FALSE, 0);
  gtk_widget_show_all(bar);
  gtk_window_resize(window(), inner.width, inner.height + menu_slot_height());
}

int NativeWindow::menu_slot_height() const {
  int minimum = 0;
  int natural = 0;
  gtk_widget_get_preferred_height(menu_slot_.get(), &minimum, &natural);
  return natural;
}

void NativeWindow::zoom_by(int steps) {
  WebKitWebView* view = webview();
  const double level =
      steps == 0 ? 1.0
                 : std::clamp(webkit_web_view_get_zoom_level(view) * std::pow(zoom_step, steps),
                              zoom_min, zoom_max);
  webkit_web_view_set_zoom_level(view, level);
}

void NativeWindow::on_destroy(GtkWidget* /*widget*/, gpointer self) {
  auto* window = static_cast<NativeWindow*>(self);
  window->destroyed_ = true;
  window->close_request_.reset();
  // The handler may destroy this object: keep the callback alive on our side.
  const auto destroyed = window->events_.destroyed;
  if (destroyed) destroyed();
}

void NativeWindow::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  auto* window = static_cast<NativeWindow*>(self);
  window->page_gone_ = false;
  const char* uri = webkit_web_view_get_uri(view);
  if (window->events_.committed && uri != nullptr) window->events_.committed(uri);
}

void NativeWindow::on_web_process_terminated(WebKitWebView* /*view*/,
                                             WebKitWebProcessTerminationReason /*reason*/,
                                             gpointer self) {
  // The window and the shell stay; the page is blank until it is loaded again.
  static_cast<NativeWindow*>(self)->page_gone_ = true;
}

GtkWidget* NativeWindow::on_create(WebKitWebView* /*view*/, WebKitNavigationAction* /*action*/,
                                   gpointer /*self*/) {
  // No pop-up windows: window.open() gives the page null.
  return nullptr;
}

gboolean NativeWindow::on_key_press(GtkWidget* /*widget*/, GdkEventKey* event, gpointer self) {
  auto* window = static_cast<NativeWindow*>(self);
  // Off, the keys reach the page untouched; the engine has no zoom keys of its own.
  if (!window->zoom_hotkeys_) return FALSE;
  if (!only_control(event->state)) return FALSE;
  switch (event->keyval) {
    case GDK_KEY_plus:
    case GDK_KEY_equal:
    case GDK_KEY_KP_Add:
      window->zoom_by(1);
      return TRUE;
    case GDK_KEY_minus:
    case GDK_KEY_KP_Subtract:
      window->zoom_by(-1);
      return TRUE;
    case GDK_KEY_0:
    case GDK_KEY_KP_0:
      window->zoom_by(0);
      return TRUE;
    default:
      return FALSE;
  }
}

gboolean NativeWindow::on_scroll(GtkWidget* /*widget*/, GdkEventScroll* event, gpointer self) {
  auto* window = static_cast<NativeWindow*>(self);
  if (!window->zoom_hotkeys_) return FALSE;
  if (!only_control(event->state)) return FALSE;
  switch (event->direction) {
    case GDK_SCROLL_UP:
      window->zoom_by(1);
      return TRUE;
    case GDK_SCROLL_DOWN:
      window->zoom_by(-1);
      return TRUE;
    case GDK_SCROLL_SMOOTH:
      if (event->delta_y != 0) window->zoom_by(event->delta_y < 0 ? 1 : -1);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace pexo::fw::gtk
