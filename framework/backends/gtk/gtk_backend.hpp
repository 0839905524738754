// The backend on GTK 3 and WebKitGTK: the GLib main loop, GtkWindows holding webviews.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "framework/backends/backend.hpp"
#include "framework/backends/gtk/gobject_ptr.hpp"
#include "framework/backends/gtk/gtk_dialogs.hpp"
#include "framework/backends/gtk/gtk_menu_bar.hpp"
#include "framework/backends/gtk/main_thread_queue.hpp"
#include "framework/backends/gtk/native_window.hpp"
#include "framework/backends/gtk/web_context.hpp"

namespace pexo::fw::gtk {

class GtkBackend final : public Backend {
 public:
  // Starts GTK on the calling thread, which becomes the main thread. Fails
  // when no display can be opened.
  [[nodiscard]] static std::expected<std::unique_ptr<GtkBackend>, Error> create();
  ~GtkBackend() override;

  // The open window with this id, or null: for the menu layer and for tests.
  [[nodiscard]] NativeWindow* window(WindowId id) const;
  // The shared web context, or null before the first window.
  [[nodiscard]] const WebContext* web_context() const { return context_ ? &*context_ : nullptr; }

 private:
  GtkBackend();

  void do_configure(BackendConfig config) override;
  int do_run(std::function<void()> on_ready) override;
  void do_quit(int code) override;
  bool do_post(Task task) override;
  std::expected<void, Error> do_create_window(WindowId id, const WindowSettings& settings) override;
  std::expected<void, Error> do_set_title(WindowId id, std::string_view title) override;
  std::expected<void, Error> do_eval(WindowId id, std::string_view script) override;
  std::expected<void, Error> do_open_devtools(WindowId id) override;
  std::expected<void, Error> do_close_devtools(WindowId id) override;
  std::expected<bool, Error> do_is_devtools_open(WindowId id) override;
  std::expected<void, Error> do_focus(WindowId id) override;
  std::expected<void, Error> do_close(WindowId id) override;
  std::expected<LogicalSize, Error> do_inner_size(WindowId id) override;
  std::expected<void, Error> do_set_application_menu(std::optional<menu::Menu> menu) override;
  // Puts the application menu on one window.
  void show_menu(WindowId id, NativeWindow& window);
  std::expected<void, Error> do_show_file_dialog(dialog::FileDialogOptions options,
                                                 FileDialogDone done) override;
  std::expected<void, Error> do_show_message_dialog(dialog::MessageDialogOptions options,
                                                    MessageDialogDone done) override;
  std::expected<void, Error> do_toggle_maximize(WindowId id) override;
  std::expected<bool, Error> do_is_maximized(WindowId id) override;

  [[nodiscard]] std::expected<NativeWindow*, Error> open_window(WindowId id) const;
  void window_destroyed(WindowId id);
  static gboolean on_ready_source(gpointer self);

  BackendConfig config_;
  GObjectPtr<GdkPixbuf> default_icon_;
  MainThreadQueue queue_;
  bool ran_ = false;
  GMainLoopPtr loop_;
  std::function<void()> on_ready_;
  SourcePtr ready_source_;
  std::optional<int> quit_code_;
  std::optional<WebContext> context_;
  GtkDialogs dialogs_;
  // Last: windows go before the context and the queue.
  std::map<WindowId, std::unique_ptr<NativeWindow>> windows_;
  // The application menu and its bar on each window; the bars go before their windows.
  std::optional<menu::Menu> menu_;
  std::map<WindowId, std::unique_ptr<NativeMenuBar>> menu_bars_;
};

}  // namespace pexo::fw::gtk
