// The platform layer under the framework: event loop, windows with webviews, posting. No GTK types.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/app_manifest.hpp"
#include "framework/core/asset_protocol.hpp"
#include "framework/core/error.hpp"
#include "framework/core/page_answer.hpp"
#include "framework/core/task.hpp"
#include "framework/core/window_settings.hpp"
#include "framework/menu/menu.hpp"
#include "framework/plugins/dialog_request.hpp"

namespace pexo::fw {

// One message that a page script posted to the bridge's message handler
// (window.webkit.messageHandlers.pexo.postMessage in WebKit).
struct PageMessage {
  WindowId window = 0;
  // The message as posted, in UTF-8. A backend hands over only text: a value
  // of another kind is not a message of the page script and is dropped there.
  // A backend that can tell which frame posted drops those of other frames.
  std::string text;
  // Main thread, at most once. A message whose sink is destroyed uncalled is
  // dropped unanswered (WebKit then settles the raw postMessage promise with
  // undefined, which the page script takes as no answer).
  std::function<void(PageAnswer)> answer;
};

// What the core tells the backend once, before run(). The callbacks are called
// on the main thread and may call back into the backend.
struct BackendConfig {
  // The icon of every window created without one of its own.
  std::optional<Image> default_icon;
  // $APPLOCALDATA: the webview keeps its website data, cache and the persistent
  // cookie file "cookies" here. The backend creates it when it needs it.
  std::filesystem::path data_folder;
  // Serves the local origin pexo://localhost: takes the request's path as it
  // stands in the address (percent-encoded, no query) and returns the body and
  // content type, or none (answer 404). Requests for any other host of the
  // scheme never reach it (answer 404).
  std::function<std::optional<AssetResponse>(std::string_view path)> serve_local;
  // A window has gone (its close button, close(), or the platform): called once
  // per window, after which the backend forgets the id.
  std::function<void(WindowId)> window_closed;
  // The webview of a window committed to a new address (the page's origin
  // from the trusted side).
  std::function<void(WindowId, std::string_view url)> address_committed;
  // Scripts injected at document start into the top frame of every page, in
  // this order, before any script of the page; the first gives the page the
  // bridge's call API and carries the bridge key.
  std::vector<std::string> page_scripts;
  // A page script posted a message (main thread).
  std::function<void(PageMessage)> page_message;
  // The key the bridge's page script carries, for a backend that plays the
  // page itself (the headless one). Never shown.
  std::string bridge_key;
  // The user chose an own item of the application menu (main thread).
  std::function<void(std::string_view item_id)> menu_event;
};

// Every function is main-thread only except post(). Functions taking a
// WindowId answer an Error for an id that is unknown or has closed.
class Backend {
 public:
  Backend() = default;
  Backend(const Backend&) = delete;
  Backend& operator=(const Backend&) = delete;
  virtual ~Backend() = default;

  // Called once, before run().
  void configure(BackendConfig config) { do_configure(std::move(config)); }

  // Runs the event loop until quit(); calls `on_ready` once on the main thread
  // when the loop is running (quit() may be called from it). Returns the code
  // given to quit(). Posted tasks still queued when it returns are destroyed
  // unrun, and later posts fail.
  [[nodiscard]] int run(std::function<void()> on_ready) { return do_run(std::move(on_ready)); }
  // Ends the loop with `code` once the current callback returns. The first call
  // decides the code; later ones change nothing.
  void quit(int code) { do_quit(code); }

  // Any thread: runs `task` on the main thread in posting order. False (and
  // the task destroyed unrun) once the loop has ended.
  bool post(Task task) { return do_post(std::move(task)); }

  // Creates the window and its webview, shows it and starts loading settings.url.
  [[nodiscard]] std::expected<void, Error> create_window(WindowId id,
                                                         const WindowSettings& settings) {
    return do_create_window(id, settings);
  }
  [[nodiscard]] std::expected<void, Error> set_title(WindowId id, std::string_view title) {
    return do_set_title(id, title);
  }
  // Hands the script to the webview; its outcome is not awaited.
  [[nodiscard]] std::expected<void, Error> eval(WindowId id, std::string_view script) {
    return do_eval(id, script);
  }
  [[nodiscard]] std::expected<void, Error> open_devtools(WindowId id) {
    return do_open_devtools(id);
  }
  [[nodiscard]] std::expected<void, Error> close_devtools(WindowId id) {
    return do_close_devtools(id);
  }
  [[nodiscard]] std::expected<bool, Error> is_devtools_open(WindowId id) {
    return do_is_devtools_open(id);
  }
  [[nodiscard]] std::expected<void, Error> focus(WindowId id) { return do_focus(id); }
  // Requests the close as the close button does; window_closed follows through
  // the loop (not from inside this call).
  [[nodiscard]] std::expected<void, Error> close(WindowId id) { return do_close(id); }
  [[nodiscard]] std::expected<LogicalSize, Error> inner_size(WindowId id) {
    return do_inner_size(id);
  }

  // --- dialogs and window state, for the plug-ins ---
  // Each dialog shows and returns at once; `done` is called once, on the main
  // thread, through the loop, when the user closes it. Several may be open at
  // once, each answering its own `done`. A dialog still open when the loop
  // ends is closed and its `done` destroyed uncalled. A backend without
  // dialogs answers an Error.
  using FileDialogDone = std::function<void(std::optional<dialog::FileChoice> choice)>;
  using MessageDialogDone = std::function<void(dialog::MessageAnswer answer)>;
  [[nodiscard]] std::expected<void, Error> show_file_dialog(dialog::FileDialogOptions options,
                                                            FileDialogDone done) {
    return do_show_file_dialog(std::move(options), std::move(done));
  }
  [[nodiscard]] std::expected<void, Error> show_message_dialog(dialog::MessageDialogOptions options,
                                                               MessageDialogDone done) {
    return do_show_message_dialog(std::move(options), std::move(done));
  }
  // Maximises the window, or restores it when it is maximised.
  [[nodiscard]] std::expected<void, Error> toggle_maximize(WindowId id) {
    return do_toggle_maximize(id);
  }
  [[nodiscard]] std::expected<bool, Error> is_maximized(WindowId id) { return do_is_maximized(id); }

  // --- menus ---
  // Shows `menu` as the menu bar of every open window and of every window
  // created later, in place of the menu shown before; none takes it away.
  // Predefined items act inside the backend (close and minimise the window
  // that shows the menu, quit(0), editing keys to that window's webview, the
  // about box); choosing an own item, by pointer or accelerator, calls
  // BackendConfig::menu_event with its identifier. A backend without menus
  // answers an Error.
  [[nodiscard]] std::expected<void, Error> set_application_menu(std::optional<menu::Menu> menu) {
    return do_set_application_menu(std::move(menu));
  }

 private:
  virtual void do_configure(BackendConfig config) = 0;
  virtual int do_run(std::function<void()> on_ready) = 0;
  virtual void do_quit(int code) = 0;
  virtual bool do_post(Task task) = 0;
  virtual std::expected<void, Error> do_create_window(WindowId id,
                                                      const WindowSettings& settings) = 0;
  virtual std::expected<void, Error> do_set_title(WindowId id, std::string_view title) = 0;
  virtual std::expected<void, Error> do_eval(WindowId id, std::string_view script) = 0;
  virtual std::expected<void, Error> do_open_devtools(WindowId id) = 0;
  virtual std::expected<void, Error> do_close_devtools(WindowId id) = 0;
  virtual std::expected<bool, Error> do_is_devtools_open(WindowId id) = 0;
  virtual std::expected<void, Error> do_focus(WindowId id) = 0;
  virtual std::expected<void, Error> do_close(WindowId id) = 0;
  virtual std::expected<LogicalSize, Error> do_inner_size(WindowId id) = 0;
  virtual std::expected<void, Error> do_show_file_dialog(dialog::FileDialogOptions options,
                                                         FileDialogDone done) {
    (void)options;
    (void)done;
    return std::unexpected(Error{"this platform shows no dialogs"});
  }
  virtual std::expected<void, Error> do_show_message_dialog(dialog::MessageDialogOptions options,
                                                            MessageDialogDone done) {
    (void)options;
    (void)done;
    return std::unexpected(Error{"this platform shows no dialogs"});
  }
  virtual std::expected<void, Error> do_toggle_maximize(WindowId id) {
    (void)id;
    return std::unexpected(Error{"this platform cannot maximise windows"});
  }
  virtual std::expected<bool, Error> do_is_maximized(WindowId id) {
    (void)id;
    return std::unexpected(Error{"this platform cannot maximise windows"});
  }
  virtual std::expected<void, Error> do_set_application_menu(std::optional<menu::Menu> menu) {
    (void)menu;
    return std::unexpected(Error{"this platform shows no menus"});
  }
};

}  // namespace pexo::fw
