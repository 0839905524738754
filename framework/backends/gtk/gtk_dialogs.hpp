// Native file and message dialogs on GTK, shown without blocking the loop.
#pragma once

#include <gtk/gtk.h>

#include <cstddef>
#include <list>
#include <memory>
#include <string>

#include "framework/backends/backend.hpp"
#include "framework/plugins/dialog_request.hpp"

namespace pexo::fw::gtk {

// The pattern that matches names ending in "." and `extension`, letters in
// any case: "docx" gives "*.[dD][oO][cC][xX]"; characters the pattern syntax
// would read ("*", "?", "[") stand for themselves.
[[nodiscard]] std::string extension_pattern(std::string_view extension);

// Main thread only. Every dialog answers its own `done` once, from the loop,
// when the user closes it.
class GtkDialogs {
 public:
  GtkDialogs();
  GtkDialogs(const GtkDialogs&) = delete;
  GtkDialogs& operator=(const GtkDialogs&) = delete;
  // Same as close_all().
  ~GtkDialogs();

  // A GtkFileChooserNative without a transient parent, so that no window is
  // blocked: save asks before replacing a file; open picks one file.
  void show_file(const dialog::FileDialogOptions& options, Backend::FileDialogDone done);
  // A GtkMessageDialog, modal to `parent` when one is given. Return presses
  // the default button (Ok, or Yes); Escape and the close button give the
  // dismissed answer.
  void show_message(const dialog::MessageDialogOptions& options, GtkWindow* parent,
                    Backend::MessageDialogDone done);

  // Closes every open dialog; their callbacks are destroyed uncalled.
  void close_all();
  [[nodiscard]] std::size_t open_count() const { return open_.size(); }

 private:
  struct Open;
  static void on_file_response(GtkNativeDialog* chooser, gint response, gpointer open);
  static void on_message_response(GtkDialog* dialog, gint response, gpointer open);
  static void on_message_destroy(GtkWidget* widget, gpointer open);
  // Takes `open` out of the list; the caller then answers and releases it.
  std::unique_ptr<Open> take(Open* open);

  std::list<std::unique_ptr<Open>> open_;
};

}  // namespace pexo::fw::gtk
