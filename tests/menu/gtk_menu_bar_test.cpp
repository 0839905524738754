// The program's menu bar rendered by the GTK backend under a real display: labels, shortcuts,
// accelerators and what the predefined items do.
#include "framework/backends/gtk/gtk_menu_bar.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <optional>
#include <string>
#include <vector>

#include "framework/menu/mnemonic_label.hpp"
#include "gtk_test_support.hpp"
#include "menu_bar_table.hpp"
#include "src/lib/menu/menu_bar.hpp"

namespace pexo::fw::gtk::testing {
namespace {

using menu::PredefinedKind;
using menu_testing::BarRow;

// Copies the container's direct children into a vector and frees only the GList that GTK
// allocates, not the widgets in it.
std::vector<GtkWidget*> children_of(GtkWidget* container) {
  std::vector<GtkWidget*> children;
  GList* list = gtk_container_get_children(GTK_CONTAINER(container));
  for (GList* child = list; child != nullptr; child = child->next) {
    children.push_back(GTK_WIDGET(child->data));
  }
  g_list_free(list);
  return children;
}

// Depth-first search that returns the first GtkMenuBar at or below widget, or nullptr when there
// is none; the tests use nullptr to check that a removed menu took its bar with it.
GtkWidget* find_menu_bar(GtkWidget* widget) {
  if (GTK_IS_MENU_BAR(widget)) return widget;
  if (!GTK_IS_CONTAINER(widget)) return nullptr;
  for (GtkWidget* child : children_of(widget)) {
    if (GtkWidget* found = find_menu_bar(child)) return found;
  }
  return nullptr;
}

// Returns the item's child only when it is a GtkAccelLabel, and nullptr for any other child or
// none.
GtkAccelLabel* accel_label(GtkWidget* item) {
  GtkWidget* child = gtk_bin_get_child(GTK_BIN(item));
  return GTK_IS_ACCEL_LABEL(child) ? GTK_ACCEL_LABEL(child) : nullptr;
}

// What GTK shows for one menu item: its text, its mnemonic and its shortcut.
struct Shown {
  std::string text;
  // GTK reports GDK_KEY_VoidSymbol for a label without a mnemonic, so the default already means
  // "no mnemonic".
  guint mnemonic = GDK_KEY_VoidSymbol;
  std::string shortcut;  // gtk_accelerator_name form, "" for none
};

// An item whose child is not a label, such as a separator, yields empty text, no mnemonic and no
// shortcut.
Shown shown(GtkWidget* item) {
  Shown result;
  GtkWidget* child = gtk_bin_get_child(GTK_BIN(item));
  if (!GTK_IS_LABEL(child)) return result;
  result.text = gtk_label_get_text(GTK_LABEL(child));
  result.mnemonic = gtk_label_get_mnemonic_keyval(GTK_LABEL(child));
  guint key = 0;
  GdkModifierType modifiers{};
  // A shortcut set on the label alone (shown, not bound)...
  if (GtkAccelLabel* label = accel_label(item)) gtk_accel_label_get_accel(label, &key, &modifiers);
  // ...or the visible one of the accelerators bound to the item, which the label shows.
  GList* closures = gtk_widget_list_accel_closures(item);
  // The loop stops as soon as key is nonzero, so a shortcut set on the label wins, and otherwise
  // the first visible bound accelerator is used.
  for (GList* c = closures; c != nullptr && key == 0; c = c->next) {
    auto* closure = static_cast<GClosure*>(c->data);
    GtkAccelGroup* group = gtk_accel_group_from_accel_closure(closure);
    // Closures that do not belong to an accel group are skipped.
    if (group == nullptr) continue;
    // The callback accepts only the entry bound to this item's closure that is flagged
    // GTK_ACCEL_VISIBLE. Extra keys bound to the same item without that flag are ignored, as the
    // label ignores them.
    GtkAccelKey* found = gtk_accel_group_find(
        group,
        [](GtkAccelKey* entry, GClosure* candidate, gpointer wanted) {
          return static_cast<gboolean>(candidate == wanted &&
                                       (entry->accel_flags & GTK_ACCEL_VISIBLE) != 0);
        },
        closure);
    if (found != nullptr) {
      key = found->accel_key;
      modifiers = found->accel_mods;
    }
  }
  g_list_free(closures);
  // gtk_accelerator_name produces forms such as "<Primary>n" or "<Primary><Shift>s", and the
  // result is copied into the std::string.
  if (key != 0) result.shortcut = GCharPtr(gtk_accelerator_name(key, modifiers)).get();
  return result;
}

// The key press a keyboard makes for `keyval`: its hardware code, with Shift
// added when the key sits on the shifted level.
void press(GtkWidget* toplevel, guint keyval, GdkModifierType modifiers) {
  // Asks the keymap for every hardware key that can produce keyval and uses the first one. If
  // there are none, the ASSERT fails the test and returns from press before any event is sent.
  GdkKeymapKey* found = nullptr;
  gint count = 0;
  gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gtk_widget_get_display(toplevel)),
                                    keyval, &found, &count);
  ASSERT_GT(count, 0) << gdk_keyval_name(keyval);
  // The entry is copied before the array is freed.
  const GdkKeymapKey key = found[0];
  g_free(found);
  // The modifier that reaches the key's level: Shift, or Num Lock on the keypad.
  GdkKeymap* keymap = gdk_keymap_get_for_display(gtk_widget_get_display(toplevel));
  guint state = static_cast<guint>(modifiers);
  // Tries no modifier, then Shift, then Mod2 (Num Lock), and adds the first one under which the
  // keycode yields keyval to the caller's modifiers. For example, where plus is the shifted level
  // of the = key, Control+plus is sent with Control and Shift. If no level matches, the caller's
  // modifiers are sent unchanged.
  for (const guint level :
       {0U, static_cast<guint>(GDK_SHIFT_MASK), static_cast<guint>(GDK_MOD2_MASK)}) {
    guint produced = 0;
    if (gdk_keymap_translate_keyboard_state(keymap, key.keycode,
                                            static_cast<GdkModifierType>(level), key.group,
                                            &produced, nullptr, nullptr, nullptr) &&
        produced == keyval) {
      state |= level;
      break;
    }
  }
  GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(toplevel));
  // A press and then a release are dispatched synchronously through gtk_main_do_event, as if they
  // came from the display.
  for (const GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
    GdkEvent* event = gdk_event_new(type);
    // The window is referenced here because gdk_event_free releases the event's window reference.
    event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(toplevel)));
    event->key.time = GDK_CURRENT_TIME;
    event->key.state = state;
    event->key.keyval = keyval;
    event->key.hardware_keycode = static_cast<guint16>(key.keycode);
    event->key.group = static_cast<guint8>(key.group);
    // The device is set so that GTK treats the event as coming from the seat's keyboard.
    gdk_event_set_device(event, gdk_seat_get_keyboard(seat));
    gtk_main_do_event(event);
    gdk_event_free(event);
  }
}

// A page that logs the keys it sees, with Control marked "^", and has a text field.
constexpr std::string_view kPage =
    "<!doctype html><meta charset=utf-8><title>menu</title>"
    "<input id=field value=''>"
    "<script>window.seen = [];"
    "addEventListener('keydown', e => seen.push(e.key + (e.ctrlKey ? '^' : '')), true);"
    "</script>";

class GtkMenuBarTest : public BackendTest {
 protected:
  // Every local request is answered with kPage whatever its path. Menu events and closed windows
  // are recorded into events and closed, which the tests inspect afterwards.
  void SetUp() override {
    BackendTest::SetUp();
    ASSERT_NE(backend, nullptr);
    BackendConfig config;
    config.serve_local = [](std::string_view) {
      return std::optional<AssetResponse>(
          AssetResponse{{kPage.begin(), kPage.end()}, "text/html", "/"});
    };
    config.menu_event = [this](std::string_view id) { events.emplace_back(id); };
    config.window_closed = [this](WindowId id) { closed.push_back(id); };
    backend->configure(std::move(config));
  }

  // The main window on the test page, with the program's bar.
  NativeWindow* open_with_bar() {
    // Opens window 1 as the main window on the locally served page.
    NativeWindow* window = open(1, main_window_settings("pexo://localhost/"));
    if (window == nullptr) return nullptr;
    // The watcher is attached before the bar is installed and awaited last, so the function
    // returns only after both the menu and the page load are done.
    LoadWatcher load(window->webview());
    auto bar = shell::build_menu_bar();
    EXPECT_TRUE(bar);
    // The error message is read only when setting the menu failed.
    const auto set = backend->set_application_menu(std::move(*bar));
    EXPECT_TRUE(set) << (set ? "" : set.error().message);
    EXPECT_TRUE(load.wait());
    return window;
  }

  // The item at `row` of the table (0-based over all rows), and its submenu's title.
  static GtkWidget* item_at(NativeWindow& window, std::size_t row) {
    // Walks the table rows before row, counting positions within the current submenu and resetting
    // the count when the submenu name changes; separators count as positions, as they are GTK
    // children too. For example, for row 10 the first ten rows share one submenu, so at r = 9 the
    // name changes, giving submenu 1 and index 0. There are no bounds checks: row must be a valid
    // row of a bar built from this table.
    const auto rows = menu_testing::bar_rows();
    const auto titles = children_of(find_menu_bar(GTK_WIDGET(window.window())));
    std::size_t submenu = 0;
    std::size_t index = 0;
    for (std::size_t r = 0; r < row; ++r) {
      ++index;
      if (rows[r + 1].submenu != rows[r].submenu) {
        ++submenu;
        index = 0;
      }
    }
    GtkWidget* items = gtk_menu_item_get_submenu(GTK_MENU_ITEM(titles[submenu]));
    return children_of(items)[index];
  }

  // Returns the first predefined row of kind, or 0 when there is none, which is itself a valid
  // row.
  static std::size_t row_of(PredefinedKind kind) {
    const auto rows = menu_testing::bar_rows();
    for (std::size_t r = 0; r < rows.size(); ++r) {
      if (rows[r].kind == BarRow::Predefined && rows[r].predefined == kind) return r;
    }
    return 0;
  }
  // Returns the first row whose id matches, or 0 when there is none.
  static std::size_t row_of(std::string_view id) {
    const auto rows = menu_testing::bar_rows();
    for (std::size_t r = 0; r < rows.size(); ++r) {
      if (rows[r].id == id) return r;
    }
    return 0;
  }

  // Menu identifiers in the order the backend reported them.
  std::vector<std::string> events;
  // Identifiers of windows the backend reported closed.
  std::vector<WindowId> closed;
};

TEST_F(GtkMenuBarTest, ShowsEveryLabelMnemonicAndShortcutOfTheTable) {
  run([&] {
    NativeWindow* window = open_with_bar();
    ASSERT_NE(window, nullptr);
    GtkWidget* bar = find_menu_bar(GTK_WIDGET(window->window()));
    ASSERT_NE(bar, nullptr);
    const auto titles = children_of(bar);
    // Bar titles and table rows are walked in lockstep; row counts the rows consumed across all
    // submenus.
    const auto submenus = menu_testing::bar_submenus();
    ASSERT_EQ(titles.size(), submenus.size());
    const auto rows = menu_testing::bar_rows();
    std::size_t row = 0;
    for (std::size_t s = 0; s < titles.size(); ++s) {
      const Shown title = shown(titles[s]);
      EXPECT_EQ(title.text, submenus[s]);
      // Submenu titles are expected to carry no mnemonic.
      EXPECT_EQ(title.mnemonic, static_cast<guint>(GDK_KEY_VoidSymbol));
      GtkWidget* items = gtk_menu_item_get_submenu(GTK_MENU_ITEM(titles[s]));
      ASSERT_NE(items, nullptr);
      for (GtkWidget* item : children_of(items)) {
        ASSERT_LT(row, rows.size());
        const BarRow& expected = rows[row++];
        // row has already been advanced, so the trace counts rows from 1.
        SCOPED_TRACE(std::string(expected.submenu) + " row " + std::to_string(row));
        EXPECT_EQ(submenus[s], expected.submenu);
        EXPECT_TRUE(gtk_widget_get_visible(item));
        // For a separator only its widget type is checked.
        if (expected.kind == BarRow::Separator) {
          EXPECT_TRUE(GTK_IS_SEPARATOR_MENU_ITEM(item));
          continue;
        }
        EXPECT_TRUE(gtk_widget_is_sensitive(item));
        const Shown seen = shown(item);
        const auto label = menu::parse_mnemonic_label(expected.label);
        EXPECT_EQ(seen.text, label.text);
        // label.mnemonic, when set, indexes a character of label.text. That character is turned
        // into a keyval and lowercased, as GTK reports mnemonics; for "Cu&t" the expected keyval
        // is that of t.
        const guint mnemonic = label.mnemonic
                                   ? gdk_keyval_to_lower(gdk_unicode_to_keyval(
                                         static_cast<guint32>(label.text[*label.mnemonic])))
                                   : static_cast<guint>(GDK_KEY_VoidSymbol);
        EXPECT_EQ(seen.mnemonic, mnemonic);
        std::string shortcut;
        // Own items: the table's syntax is rewritten into GTK's names. For example,
        // "CmdOrCtrl+Shift+S" becomes "<Primary><Shift>S" and then "<Primary><Shift>s", and
        // "CmdOrCtrl+-" becomes "<Primary>minus".
        if (expected.accelerator) {
          shortcut = std::string(*expected.accelerator);
          // The table's syntax against GTK's names of the keys shown.
          for (const auto& [from, to] :
               std::vector<std::pair<std::string, std::string>>{{"CmdOrCtrl+", "<Primary>"},
                                                                {"Shift+", "<Shift>"},
                                                                {"Alt+", "<Alt>"},
                                                                {"Plus", "plus"},
                                                                {"-", "minus"}}) {
            // The search restarts from the beginning after each replacement, which ends because no
            // replacement contains its own pattern.
            for (auto at = shortcut.find(from); at != std::string::npos; at = shortcut.find(from)) {
              shortcut.replace(at, from.size(), to);
            }
          }
          // Only a trailing capital letter is lowered, since gtk_accelerator_name writes letter
          // keys in lower case; "<Primary>0" is left as it is.
          if (shortcut.back() >= 'A' && shortcut.back() <= 'Z') shortcut.back() += 'a' - 'A';
        } else if (expected.kind == BarRow::Predefined) {
          // Predefined items with an injected keystroke are expected to show Primary plus the
          // lowercased last character of that keystroke's text. Predefined items without one are
          // expected to show no shortcut.
          if (const auto keystroke = menu::injected_keystroke(expected.predefined)) {
            shortcut =
                "<Primary>" +
                std::string(1, static_cast<char>(std::tolower(menu::to_text(*keystroke).back())));
          }
        }
        EXPECT_EQ(seen.shortcut, shortcut);
      }
    }
    // Every table row must have been matched, with no rows left over.
    EXPECT_EQ(row, rows.size());
  });
}

TEST_F(GtkMenuBarTest, TheWebviewKeepsItsSizeAndTheWindowGrowsByTheBar) {
  run([&] {
    NativeWindow* window = open_with_bar();
    ASSERT_NE(window, nullptr);
    GtkWidget* bar = find_menu_bar(GTK_WIDGET(window->window()));
    ASSERT_NE(bar, nullptr);
    // Waits until the bar has been laid out with a real height and the window's height equals the
    // content height plus the bar's height.
    ASSERT_TRUE(wait_until([&] {
      int width = 0;
      int height = 0;
      gtk_window_get_size(window->window(), &width, &height);
      return gtk_widget_get_allocated_height(bar) > 1 &&
             height == 900 + gtk_widget_get_allocated_height(bar);
    }));
    // Both the backend and the page report the content at 1440 by 900, unchanged by the bar.
    EXPECT_EQ(window->inner_size(), (LogicalSize{1440, 900}));
    EXPECT_EQ(evaluate(window->webview(), "innerWidth + 'x' + innerHeight"), "1440x900");
  });
}

TEST_F(GtkMenuBarTest, AcceleratorsChooseTheirItemsAndWinOverThePage) {
  struct Case {
    guint keyval;
    GdkModifierType modifiers;
    std::optional<std::string> id;  // none: no menu event, the page sees the key
  };
  const auto ctrl = GDK_CONTROL_MASK;
  const auto ctrl_shift = static_cast<GdkModifierType>(GDK_CONTROL_MASK | GDK_SHIFT_MASK);
  const auto ctrl_alt = static_cast<GdkModifierType>(GDK_CONTROL_MASK | GDK_MOD1_MASK);
  // The first group are bound accelerators, including the alternates Control+= and the keypad keys
  // for zooming. The rest have no menu item, including Control+i without Alt, plain s, and
  // Control+w and Control+q, so those must reach the page.
  const std::vector<Case> cases = {
      {GDK_KEY_n, ctrl, "file:new"},
      {GDK_KEY_o, ctrl, "file:open"},
      {GDK_KEY_s, ctrl, "file:save"},
      {GDK_KEY_S, ctrl_shift, "file:save-as"},
      {GDK_KEY_p, ctrl, "file:print"},
      {GDK_KEY_r, ctrl, "view:reload"},
      {GDK_KEY_i, ctrl_alt, "view:devtools"},
      {GDK_KEY_plus, ctrl, "view:zoom-in"},
      {GDK_KEY_equal, ctrl, "view:zoom-in"},
      {GDK_KEY_KP_Add, ctrl, "view:zoom-in"},
      {GDK_KEY_minus, ctrl, "view:zoom-out"},
      {GDK_KEY_KP_Subtract, ctrl, "view:zoom-out"},
      {GDK_KEY_0, ctrl, "view:zoom-reset"},
      {GDK_KEY_KP_0, ctrl, "view:zoom-reset"},
      {GDK_KEY_i, ctrl, std::nullopt},
      {GDK_KEY_z, ctrl, std::nullopt},
      {GDK_KEY_a, ctrl, std::nullopt},
      {GDK_KEY_w, ctrl, std::nullopt},
      {GDK_KEY_q, ctrl, std::nullopt},
      {GDK_KEY_s, static_cast<GdkModifierType>(0), std::nullopt},
  };
  run([&] {
    NativeWindow* window = open_with_bar();
    ASSERT_NE(window, nullptr);
    // The webview takes focus so that keys the menu does not take go to the page.
    gtk_widget_grab_focus(GTK_WIDGET(window->webview()));
    for (const Case& c : cases) {
      SCOPED_TRACE(GCharPtr(gtk_accelerator_name(c.keyval, c.modifiers)).get());
      events.clear();
      // Both logs are cleared before each case, so every check sees only that case's key.
      ASSERT_EQ(evaluate(window->webview(), "seen = []; 'ok'"), "ok");
      press(GTK_WIDGET(window->window()), c.keyval, c.modifiers);
      if (c.id) {
        // Exactly one event with the case's identifier is expected.
        EXPECT_EQ(events, (std::vector<std::string>{*c.id}));
        // The page never sees a key its menu item took.
        EXPECT_EQ(evaluate(window->webview(), "seen.join()"), "");
      } else {
        EXPECT_TRUE(events.empty());
        // The page receives keys asynchronously, so the check polls for up to five seconds.
        EXPECT_TRUE(wait_until(
            [&] { return evaluate(window->webview(), "seen.length").value_or("0") != "0"; }, 5s));
      }
      // The zoom level stays at 1.0 after every case, so neither menu keys nor page keys change
      // WebKit's own zoom.
      EXPECT_EQ(webkit_web_view_get_zoom_level(window->webview()), 1.0);
    }
  });
}

TEST_F(GtkMenuBarTest, ChosenOwnItemsSendTheirIdentifiers) {
  run([&] {
    NativeWindow* window = open_with_bar();
    ASSERT_NE(window, nullptr);
    std::vector<std::string> expected;
    // Own items are activated in table order, so events must list their identifiers in that same
    // order and nothing else.
    for (const BarRow& row : menu_testing::bar_rows()) {
      if (row.kind != BarRow::Own) continue;
      gtk_menu_item_activate(GTK_MENU_ITEM(item_at(*window, row_of(row.id))));
      expected.emplace_back(row.id);
    }
    EXPECT_EQ(events, expected);
  });
}

TEST_F(GtkMenuBarTest, EditingItemsSendTheirKeysToThePage) {
  run([&] {
    NativeWindow* window = open_with_bar();
    ASSERT_NE(window, nullptr);
    // Later scripts refer to f, relying on this top-level const staying in the page's global
    // scope.
    ASSERT_EQ(evaluate(window->webview(),
                       "const f = document.getElementById('field'); f.focus();"
                       "f.value = 'hello menu'; seen = []; 'ok'"),
              "ok");
    const std::vector<std::pair<PredefinedKind, std::string>> keys = {
        {PredefinedKind::Undo, "z^"}, {PredefinedKind::Redo, "y^"},
        {PredefinedKind::Copy, "c^"}, {PredefinedKind::Paste, "v^"},
        {PredefinedKind::Cut, "x^"},  {PredefinedKind::SelectAll, "a^"}};
    std::string log;
    // log grows with each item, "z^", then "z^,y^" and so on, and must equal the page's whole
    // record after each activation.
    for (const auto& [kind, key] : keys) {
      gtk_menu_item_activate(GTK_MENU_ITEM(item_at(*window, row_of(kind))));
      log += (log.empty() ? "" : ",") + key;
      EXPECT_TRUE(wait_until([&] { return evaluate(window->webview(), "seen.join()") == log; }, 5s))
          << evaluate(window->webview(), "seen.join()").value_or("?");
    }
    // Select all, cut and paste edit the field as the keyboard would.
    ASSERT_EQ(evaluate(window->webview(), "f.value = 'hello menu'; f.focus(); 'ok'"), "ok");
    gtk_menu_item_activate(GTK_MENU_ITEM(item_at(*window, row_of(PredefinedKind::SelectAll))));
    EXPECT_TRUE(wait_until(
        [&] {
          // "hello menu" has 10 characters, so selecting all gives 0-10.
          return evaluate(window->webview(), "f.selectionStart + '-' + f.selectionEnd") == "0-10";
        },
        5s));
    gtk_menu_item_activate(GTK_MENU_ITEM(item_at(*window, row_of(PredefinedKind::Cut))));
    EXPECT_TRUE(wait_until([&] { return evaluate(window->webview(), "f.value") == ""; }, 5s));
    // Cut placed "hello menu" on the clipboard, so two pastes into the emptied field give the text
    // twice.
    gtk_menu_item_activate(GTK_MENU_ITEM(item_at(*window, row_of(PredefinedKind::Paste))));
    gtk_menu_item_activate(GTK_MENU_ITEM(item_at(*window, row_of(PredefinedKind::Paste))));
    EXPECT_TRUE(wait_until(
        [&] { return evaluate(window->webview(), "f.value") == "hello menuhello menu"; }, 5s))
        << evaluate(window->webview(), "f.value").value_or("?");
    // Editing items act on the page only and never send menu events.
    EXPECT_TRUE(events.empty());
  });
}

TEST_F(GtkMenuBarTest, AboutShowsTheNameAndVersionOnly) {
  run([&] {
    NativeWindow* window = open_with_bar();
    ASSERT_NE(window, nullptr);
    gtk_menu_item_activate(GTK_MENU_ITEM(item_at(*window, row_of(PredefinedKind::About))));
    GtkWidget* dialog = nullptr;
    // Polls the toplevel windows until a message dialog exists and is mapped.
    ASSERT_TRUE(wait_until([&] {
      GList* toplevels = gtk_window_list_toplevels();
      for (GList* t = toplevels; t != nullptr; t = t->next) {
        if (GTK_IS_MESSAGE_DIALOG(t->data)) dialog = GTK_WIDGET(t->data);
      }
      g_list_free(toplevels);
      return dialog != nullptr && gtk_widget_get_mapped(dialog);
    }));
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(dialog)), "About Pexo Ravude");
    // The dialog must belong to the main window.
    EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(dialog)), window->window());
    gchar* text = nullptr;
    gchar* secondary = nullptr;
    g_object_get(dialog, "text", &text, "secondary-text", &secondary, nullptr);
    EXPECT_STREQ(text, "Name: Pexo Ravude\nVersion: 0.1.0");
    // All of the information is in the main text, with no secondary text.
    EXPECT_EQ(secondary, nullptr);
    g_free(text);
    g_free(secondary);
    // Answering the dialog must remove it; the check waits until no message dialog is left.
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    EXPECT_TRUE(wait_until([&] {
      GList* toplevels = gtk_window_list_toplevels();
      bool any = false;
      for (GList* t = toplevels; t != nullptr; t = t->next) any |= GTK_IS_MESSAGE_DIALOG(t->data);
      g_list_free(toplevels);
      return !any;
    }));
    EXPECT_TRUE(events.empty());
  });
}

TEST_F(GtkMenuBarTest, QuitEndsTheLoopWithZero) {
  // Calls backend->run directly instead of the fixture's run so that the loop's exit code can be
  // checked.
  const int code = backend->run([&] {
    NativeWindow* window = open_with_bar();
    ASSERT_NE(window, nullptr);
    gtk_menu_item_activate(GTK_MENU_ITEM(item_at(*window, row_of(PredefinedKind::Quit))));
    // The quit came first: this code is not the loop's.
    backend->quit(9);
  });
  EXPECT_EQ(code, 0);
  // Quitting ends the loop without reporting any window as closed.
  EXPECT_TRUE(closed.empty());
}

TEST_F(GtkMenuBarTest, CloseWindowClosesItAsItsCloseButtonDoes) {
  run([&] {
    NativeWindow* window = open_with_bar();
    ASSERT_NE(window, nullptr);
    gtk_menu_item_activate(GTK_MENU_ITEM(item_at(*window, row_of(PredefinedKind::CloseWindow))));
    // The close is reported asynchronously through window_closed, with window 1 only.
    EXPECT_TRUE(wait_until([&] { return !closed.empty(); }));
    EXPECT_EQ(closed, (std::vector<WindowId>{1}));
    // After closing, the backend no longer knows window 1.
    EXPECT_EQ(backend->window(1), nullptr);
    EXPECT_TRUE(events.empty());
  });
}

TEST_F(GtkMenuBarTest, ANewMenuReplacesTheOldAndNoneTakesItAway) {
  run([&] {
    NativeWindow* window = open_with_bar();
    ASSERT_NE(window, nullptr);
    // One submenu titled "&Only" holding a single item bound to Ctrl+N.
    auto single = menu::make_menu(
        {*menu::make_submenu("&Only", {*menu::make_menu_item("only:one", "One", "Ctrl+N")})});
    ASSERT_TRUE(single);
    ASSERT_TRUE(backend->set_application_menu(*single));
    GtkWidget* bar = find_menu_bar(GTK_WIDGET(window->window()));
    ASSERT_NE(bar, nullptr);
    const auto titles = children_of(bar);
    ASSERT_EQ(titles.size(), 1u);
    // The title shows "Only" with the "&" marker removed.
    EXPECT_EQ(shown(titles[0]).text, "Only");
    // Only the new menu's accelerators are bound.
    press(GTK_WIDGET(window->window()), GDK_KEY_n, GDK_CONTROL_MASK);
    press(GTK_WIDGET(window->window()), GDK_KEY_s, GDK_CONTROL_MASK);
    // Control+s belonged to the replaced bar and no longer sends anything.
    EXPECT_EQ(events, (std::vector<std::string>{"only:one"}));

    // Passing std::nullopt removes the bar from the window.
    ASSERT_TRUE(backend->set_application_menu(std::nullopt));
    EXPECT_EQ(find_menu_bar(GTK_WIDGET(window->window())), nullptr);
    press(GTK_WIDGET(window->window()), GDK_KEY_n, GDK_CONTROL_MASK);
    // Control+n no longer fires once the menu is gone, so the count stays at the one earlier
    // event.
    EXPECT_EQ(events.size(), 1u);
    // Removing the bar leaves the content size unchanged.
    EXPECT_EQ(window->inner_size(), (LogicalSize{1440, 900}));

    // A window opened later shows the application menu too.
    ASSERT_TRUE(backend->set_application_menu(*single));
    WindowSettings second = main_window_settings("about:blank");
    second.label = "second";
    NativeWindow* other = open(2, second);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(find_menu_bar(GTK_WIDGET(other->window())), nullptr);
  });
}

}  // namespace
}  // namespace pexo::fw::gtk::testing
