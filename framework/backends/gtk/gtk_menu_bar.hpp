// One window's menu bar on GTK: a GtkMenuBar for the window's menu slot and its accelerators.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/backends/gtk/gobject_ptr.hpp"
#include "framework/backends/gtk/native_window.hpp"
#include "framework/menu/menu.hpp"

namespace pexo::fw::gtk {

// Mnemonics come from "&" in the labels (GTK writes them with "_"). Own items'
// accelerators go into a GtkAccelGroup on the window, which GTK consults
// before the focused webview sees the key, so they win over the page. The
// physical keys: "Plus" is bound to plus, equal and the keypad's plus, "-" to
// minus and the keypad's minus, a digit also to the keypad's digit, Enter
// also to the keypad's Enter; the item shows the first of them.
//
// Predefined items act here: close window is the window's close request (as
// its close button), quit calls `quit`, the editing items send their
// keystroke to the window's webview as a key press and release, so that the
// page's own key handlers see it (their shortcuts are shown, not bound: the
// key itself reaches the webview anyway), minimise and maximise act on the
// window, about shows a message dialog over it.
class NativeMenuBar {
 public:
  struct Actions {
    std::function<void(std::string_view item_id)> chosen;  // an own item
    std::function<void()> quit;
  };

  // Builds the bar and puts it into `window`'s menu slot. The window must
  // outlive this object.
  NativeMenuBar(const menu::Menu& menu, NativeWindow& window, Actions actions);
  NativeMenuBar(const NativeMenuBar&) = delete;
  NativeMenuBar& operator=(const NativeMenuBar&) = delete;
  // Takes the bar and its accelerators off the window.
  ~NativeMenuBar();

  [[nodiscard]] GtkWidget* widget() const { return bar_.get(); }

 private:
  struct Entry {
    NativeMenuBar* owner;
    std::string id;  // own items
    menu::PredefinedItem predefined;
    bool is_own;
  };

  void add_submenu(const menu::Submenu& submenu);
  GtkWidget* make_item(const menu::MenuEntry& entry);
  static void on_activate(GtkMenuItem* item, gpointer entry);
  void act(const Entry& entry);
  void show_about(const menu::AboutMetadata& about);

  NativeWindow& window_;
  Actions actions_;
  GObjectPtr<GtkWidget> bar_;
  GObjectPtr<GtkAccelGroup> accelerators_;
  std::vector<std::unique_ptr<Entry>> entries_;
  std::vector<SignalConnection> connections_;
};

// Sends a key press and release of `keyval` with `state` to `widget`, as the
// keyboard would, through the widget's own key handling.
void send_key_to_widget(GtkWidget* widget, guint keyval, GdkModifierType state);

}  // namespace pexo::fw::gtk
