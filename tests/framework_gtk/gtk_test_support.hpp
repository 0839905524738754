// Helpers for tests of the GTK backend: waiting on the loop, page scripts with results, input
// events.
#pragma once

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "framework/backends/gtk/gtk_backend.hpp"

namespace pexo::fw::gtk::testing {

using namespace std::chrono_literals;

// A GTK backend for the test, or a failed test when there is no display.
[[nodiscard]] std::unique_ptr<GtkBackend> make_test_backend();

// Runs the main context until `done` holds; false when `limit` passed first.
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit = 15s);

// Evaluates `script` in the page and gives its value as text, or none when it threw.
[[nodiscard]] std::optional<std::string> evaluate(WebKitWebView* view, std::string_view script);

// Watches a webview from creation on: the first load that finishes or fails.
class LoadWatcher {
 public:
  explicit LoadWatcher(WebKitWebView* view);
  LoadWatcher(const LoadWatcher&) = delete;
  LoadWatcher& operator=(const LoadWatcher&) = delete;
  ~LoadWatcher();
  // Waits for the current load to end; true when it finished without failing.
  bool wait();
  // Forgets the last outcome so that wait() waits for the next load.
  void reset() { finished_ = failed_ = false; }

 private:
  static void on_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static gboolean on_failed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer self);
  WebKitWebView* view_;
  gulong changed_ = 0;
  gulong failed_handler_ = 0;
  bool finished_ = false;
  bool failed_ = false;
};

// Input as the window system delivers it, through GTK's own event dispatch.
void send_key(GtkWidget* toplevel, guint keyval, GdkModifierType state);
void send_scroll(GtkWidget* widget, GdkScrollDirection direction, double delta_y,
                 GdkModifierType state);
// The window manager's close button.
void send_delete(GtkWidget* toplevel);

// A fresh folder, removed with its owner.
class TempFolder {
 public:
  TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder();
  [[nodiscard]] const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The main window's settings, on `url`.
[[nodiscard]] WindowSettings main_window_settings(std::string url = "about:blank");

// A backend per test; the body of a test runs inside its loop.
class BackendTest : public ::testing::Test {
 protected:
  void SetUp() override;
  // Runs `body` once the loop is up, then ends the loop with 0 unless `body`
  // ended it already; gives run()'s code.
  int run(const std::function<void()>& body);
  // Creates the window and waits until it is on screen; null on failure.
  NativeWindow* open(WindowId id, const WindowSettings& settings);

  std::unique_ptr<GtkBackend> backend;
};

// The start page that ships inside the program, as bytes.
[[nodiscard]] std::string start_page();

}  // namespace pexo::fw::gtk::testing
