// A handle to one webview window (a window holding one webview of the same label).
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "framework/core/app_handle.hpp"
#include "framework/core/error.hpp"
#include "framework/core/window_settings.hpp"

namespace pexo::fw {

// Copyable. Once its window has closed every call answers with an error
// ("window `LABEL` is closed"); a later window of the same label is another
// window, which an old handle does not reach.
//
// Threads: the actions (set_title, eval, devtools, focus, close) may be called
// from any thread: on the main thread they are carried out at once, elsewhere
// they are handed to the main thread and report only a failure to deliver.
// The queries (is_devtools_open, inner_size) and create() are main-thread only.
class WebviewWindow {
 public:
  // Creates the window and its webview, which starts loading settings.url.
  // Fails off the main thread, for a label already open, or when the platform
  // refuses the window.
  [[nodiscard]] static std::expected<WebviewWindow, Error> create(const AppHandle& app,
                                                                  WindowSettings settings);

  WebviewWindow(AppHandle app, WindowId id, std::string label)
      : app_(std::move(app)), id_(id), label_(std::move(label)) {}

  [[nodiscard]] const std::string& label() const { return label_; }
  [[nodiscard]] WindowId id() const { return id_; }
  [[nodiscard]] const AppHandle& app() const { return app_; }
  // False once the window has closed.
  [[nodiscard]] bool is_open() const;

  [[nodiscard]] std::expected<void, Error> set_title(std::string_view title) const;
  // Runs the script in the page; fire and forget (its outcome is never reported).
  [[nodiscard]] std::expected<void, Error> eval(std::string_view script) const;
  [[nodiscard]] std::expected<void, Error> open_devtools() const;
  [[nodiscard]] std::expected<void, Error> close_devtools() const;
  [[nodiscard]] std::expected<bool, Error> is_devtools_open() const;
  // Gives the window the keyboard focus.
  [[nodiscard]] std::expected<void, Error> set_focus() const;
  // Asks the window to close, as its close button does; it closes through the loop.
  [[nodiscard]] std::expected<void, Error> close() const;
  // The webview's area in logical pixels.
  [[nodiscard]] std::expected<LogicalSize, Error> inner_size() const;
  // The address the webview last committed to (the trusted caller origin);
  // settings.url until the first commit. Any thread.
  [[nodiscard]] std::expected<std::string, Error> url() const;

  friend bool operator==(const WebviewWindow& a, const WebviewWindow& b) { return a.id_ == b.id_; }

 private:
  AppHandle app_;
  WindowId id_;
  std::string label_;
};

}  // namespace pexo::fw
