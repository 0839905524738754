/*
 * Implements the backend on one GLib main loop: create() starts GTK, do_run runs the loop once,
 * firing on_ready from a high-priority idle source and returning the first quit code, and every
 * per-window call looks its id up in windows_ and forwards to that NativeWindow. All windows share
 * one WebContext, made on the first window created. Each window's destroyed event drops it and its
 * menu bar from the tables before the core hears of it. The application menu is kept so that
 * windows created later get a bar too, and dialogs go to GtkDialogs, which closes any still open
 * when the loop ends.
 */
#include "framework/backends/gtk/gtk_backend.hpp"

#include <gtk/gtk.h>

#include <string>
#include <utility>

#include "framework/backends/gtk/window_icon.hpp"

namespace pexo::fw::gtk {
namespace {

Error unknown_window(WindowId id) {
  return Error{"no open window with id " + std::to_string(id)};
}

}  // namespace

std::expected<std::unique_ptr<GtkBackend>, Error> GtkBackend::create() {
  if (gtk_init_check(nullptr, nullptr) == FALSE) {
    return std::unexpected(Error{"cannot start GTK: no display could be opened"});
  }
  return std::unique_ptr<GtkBackend>(new GtkBackend());
}

// The queue gets the default main context, the same one the loop in do_run runs and the ready
// source attaches to.
GtkBackend::GtkBackend() : queue_(g_main_context_default()) {}

// Closes the queue first, then drops a ready source that never fired, the menu bars before the
// windows they sit on, and the windows before the web context they were made with.
GtkBackend::~GtkBackend() {
  queue_.close();
  ready_source_.reset();
  menu_bars_.clear();
  windows_.clear();
  context_.reset();
}

NativeWindow* GtkBackend::window(WindowId id) const {
  const auto found = windows_.find(id);
  return found == windows_.end() ? nullptr : found->second.get();
}

// Turns a missing window into an Error naming the id, for the do_ calls that must fail on an
// unknown id.
std::expected<NativeWindow*, Error> GtkBackend::open_window(WindowId id) const {
  NativeWindow* found = window(id);
  if (found == nullptr) return std::unexpected(unknown_window(id));
  return found;
}

// A later configure without an icon empties default_icon_ but leaves GTK's default icon as last
// set.
void GtkBackend::do_configure(BackendConfig config) {
  config_ = std::move(config);
  default_icon_ =
      config_.default_icon ? pixbuf_from_image(*config_.default_icon) : GObjectPtr<GdkPixbuf>();
  // Windows GTK or WebKit make for us (dialogs, a detached inspector) take
  // GTK's default icon; our own windows get it set one by one.
  if (default_icon_) gtk_window_set_default_icon(default_icon_.get());
}

// Runs once only: after run, quit(3) and the loop's end, a second run returns 3 at once without a
// loop.
int GtkBackend::do_run(std::function<void()> on_ready) {
  if (ran_) return quit_code_.value_or(0);
  ran_ = true;
  loop_ = GMainLoopPtr(g_main_loop_new(nullptr, FALSE));
  on_ready_ = std::move(on_ready);
  GSource* ready = g_idle_source_new();
  // Ahead of anything posted before the loop started.
  g_source_set_priority(ready, G_PRIORITY_HIGH);
  g_source_set_callback(ready, &on_ready_source, this, nullptr);
  g_source_attach(ready, nullptr);
  // SourcePtr takes over the reference g_idle_source_new returned; if the loop ends before the
  // source fires, reset() destroys it so on_ready never runs.
  ready_source_ = SourcePtr(ready);

  // Blocks until do_quit or on_ready_source calls g_main_loop_quit.
  g_main_loop_run(loop_.get());

  // Dialogs still open close with the loop; their callers learn so from the
  // destroyed callbacks.
  dialogs_.close_all();
  ready_source_.reset();
  queue_.close();
  loop_.reset();
  return quit_code_.value_or(0);
}

gboolean GtkBackend::on_ready_source(gpointer self) {
  auto* backend = static_cast<GtkBackend*>(self);
  // Emptied first so that do_run's later reset() neither destroys nor unrefs this source again;
  // returning G_SOURCE_REMOVE ends it.
  backend->ready_source_ = SourcePtr();
  // Moved out so the callback runs once and on_ready_ is left empty.
  const auto on_ready = std::move(backend->on_ready_);
  if (on_ready) on_ready();
  // A quit before the loop ran (or from on_ready itself) ends it now.
  if (backend->quit_code_ && backend->loop_) g_main_loop_quit(backend->loop_.get());
  return G_SOURCE_REMOVE;
}

void GtkBackend::do_quit(int code) {
  // The first request decides the code, as a queued quit message would.
  if (!quit_code_) quit_code_ = code;
  if (loop_) g_main_loop_quit(loop_.get());
}

bool GtkBackend::do_post(Task task) {
  return queue_.post(std::move(task));
}

// Fails on an id already in the table. The web context is made on the first successful call; if
// making it fails, context_ stays empty and the next call tries again.
std::expected<void, Error> GtkBackend::do_create_window(WindowId id,
                                                        const WindowSettings& settings) {
  if (windows_.contains(id)) {
    return std::unexpected(Error{"a window with id " + std::to_string(id) + " is open already"});
  }
  if (!context_) {
    auto made = WebContext::create(config_.data_folder, config_.serve_local);
    if (!made) return std::unexpected(made.error());
    context_.emplace(std::move(*made));
  }
  NativeWindow::Events events;
  // The events capture the id, not the window, and look it up again when they fire.
  events.destroyed = [this, id] { window_destroyed(id); };
  events.committed = [this, id](std::string_view url) {
    if (config_.address_committed) config_.address_committed(id, url);
  };
  events.page_message = [this, id](std::string text, WebviewBridge::Answer answer) {
    if (config_.page_message)
      config_.page_message(PageMessage{id, std::move(text), std::move(answer)});
  };
  windows_.emplace(id,
                   std::make_unique<NativeWindow>(context_->get(), settings, default_icon_.get(),
                                                  config_.page_scripts, std::move(events)));
  // A window opened after the menu was set gets its bar here.
  if (menu_) show_menu(id, *windows_.at(id));
  return {};
}

void GtkBackend::window_destroyed(WindowId id) {
  const auto found = windows_.find(id);
  // An id no longer in the table, as from a second destroyed event, is ignored.
  if (found == windows_.end()) return;
  // The bar goes before its window, which `gone` keeps alive until after window_closed returns.
  menu_bars_.erase(id);
  // Out of the table first: the core may ask about the id from its callback.
  const std::unique_ptr<NativeWindow> gone = std::move(found->second);
  windows_.erase(found);
  if (config_.window_closed) config_.window_closed(id);
}

std::expected<void, Error> GtkBackend::do_set_application_menu(std::optional<menu::Menu> menu) {
  // All bars go first; a nullopt menu thus leaves every window without one.
  menu_bars_.clear();
  menu_ = std::move(menu);
  if (menu_) {
    for (const auto& [id, window] : windows_) show_menu(id, *window);
  }
  return {};
}

void GtkBackend::show_menu(WindowId id, NativeWindow& window) {
  NativeMenuBar::Actions actions;
  actions.chosen = [this](std::string_view item_id) {
    if (config_.menu_event) config_.menu_event(item_id);
  };
  // The quit item ends the loop as a quit message with 0 would.
  actions.quit = [this] { do_quit(0); };
  // insert_or_assign replaces a bar the window already had.
  menu_bars_.insert_or_assign(id,
                              std::make_unique<NativeMenuBar>(*menu_, window, std::move(actions)));
}

std::expected<void, Error> GtkBackend::do_set_title(WindowId id, std::string_view title) {
  auto found = open_window(id);
  if (!found) return std::unexpected(found.error());
  (*found)->set_title(title);
  return {};
}

std::expected<void, Error> GtkBackend::do_eval(WindowId id, std::string_view script) {
  auto found = open_window(id);
  if (!found) return std::unexpected(found.error());
  (*found)->evaluate(script);
  return {};
}

std::expected<void, Error> GtkBackend::do_open_devtools(WindowId id) {
  auto found = open_window(id);
  if (!found) return std::unexpected(found.error());
  (*found)->open_devtools();
  return {};
}

std::expected<void, Error> GtkBackend::do_close_devtools(WindowId id) {
  auto found = open_window(id);
  if (!found) return std::unexpected(found.error());
  (*found)->close_devtools();
  return {};
}

std::expected<bool, Error> GtkBackend::do_is_devtools_open(WindowId id) {
  auto found = open_window(id);
  if (!found) return std::unexpected(found.error());
  return (*found)->devtools_open();
}

std::expected<void, Error> GtkBackend::do_focus(WindowId id) {
  auto found = open_window(id);
  if (!found) return std::unexpected(found.error());
  (*found)->present();
  return {};
}

std::expected<void, Error> GtkBackend::do_close(WindowId id) {
  auto found = open_window(id);
  if (!found) return std::unexpected(found.error());
  (*found)->request_close();
  return {};
}

std::expected<LogicalSize, Error> GtkBackend::do_inner_size(WindowId id) {
  auto found = open_window(id);
  if (!found) return std::unexpected(found.error());
  return (*found)->inner_size();
}

std::expected<void, Error> GtkBackend::do_show_file_dialog(dialog::FileDialogOptions options,
                                                           FileDialogDone done) {
  // The dialog has no parent window; this always succeeds and the choice comes through done.
  dialogs_.show_file(options, std::move(done));
  return {};
}

std::expected<void, Error> GtkBackend::do_show_message_dialog(dialog::MessageDialogOptions options,
                                                              MessageDialogDone done) {
  GtkWindow* parent = nullptr;
  // An unknown parent id is no error: the dialog then opens without a parent and is not modal.
  if (options.parent) {
    if (auto window = open_window(*options.parent)) parent = (*window)->window();
  }
  dialogs_.show_message(options, parent, std::move(done));
  return {};
}

std::expected<void, Error> GtkBackend::do_toggle_maximize(WindowId id) {
  auto window = open_window(id);
  if (!window) return std::unexpected(window.error());
  GtkWindow* native = (*window)->window();
  // Maximizes or restores according to the state GTK reports now.
  if (gtk_window_is_maximized(native)) {
    gtk_window_unmaximize(native);
  } else {
    gtk_window_maximize(native);
  }
  return {};
}

std::expected<bool, Error> GtkBackend::do_is_maximized(WindowId id) {
  auto window = open_window(id);
  if (!window) return std::unexpected(window.error());
  return gtk_window_is_maximized((*window)->window()) != FALSE;
}

}  // namespace pexo::fw::gtk
