/*
 * Builds one window's GTK menu bar from the menu model and routes item activation back to the
 * program. The constructor walks the submenus through add_submenu and make_item, and each
 * non-separator item gets a heap Entry that its activate signal hands to on_activate, which
 * forwards it to act. Own items report their id through Actions::chosen; predefined items act on
 * the window directly or, for editing, have their keystroke sent to the webview through
 * send_key_to_widget. bindings_of turns a model accelerator into GDK keyvals, used both for bound
 * accelerators and for shortcuts only shown on labels.
 */
#include "framework/backends/gtk/gtk_menu_bar.hpp"

#include <string>
#include <utility>

#include "framework/menu/about_metadata.hpp"
#include "framework/menu/mnemonic_label.hpp"

namespace pexo::fw::gtk {
namespace {

// One GDK key and modifier pair that an accelerator is bound to or shown as.
struct Binding {
  guint keyval = 0;
  GdkModifierType modifiers = static_cast<GdkModifierType>(0);
};

// Each set flag adds its GDK mask, with alt read as GDK_MOD1_MASK; no flags give an empty mask, so
// the key alone triggers the binding.
GdkModifierType modifiers_of(const menu::Modifiers& modifiers) {
  guint mask = 0;
  if (modifiers.ctrl) mask |= GDK_CONTROL_MASK;
  if (modifiers.shift) mask |= GDK_SHIFT_MASK;
  if (modifiers.alt) mask |= GDK_MOD1_MASK;
  if (modifiers.super) mask |= GDK_SUPER_MASK;
  return static_cast<GdkModifierType>(mask);
}

// One keyval per named key; variants such as the keypad's are added by bindings_of, not here.
guint named_keyval(menu::NamedKey key) {
  using menu::NamedKey;
  switch (key) {
    case NamedKey::Plus:
      return GDK_KEY_plus;
    case NamedKey::Minus:
      return GDK_KEY_minus;
    case NamedKey::Equal:
      return GDK_KEY_equal;
    case NamedKey::Comma:
      return GDK_KEY_comma;
    case NamedKey::Period:
      return GDK_KEY_period;
    case NamedKey::Slash:
      return GDK_KEY_slash;
    case NamedKey::Backslash:
      return GDK_KEY_backslash;
    case NamedKey::Semicolon:
      return GDK_KEY_semicolon;
    case NamedKey::Quote:
      return GDK_KEY_apostrophe;
    case NamedKey::Backquote:
      return GDK_KEY_grave;
    case NamedKey::BracketLeft:
      return GDK_KEY_bracketleft;
    case NamedKey::BracketRight:
      return GDK_KEY_bracketright;
    case NamedKey::Space:
      return GDK_KEY_space;
    case NamedKey::Tab:
      return GDK_KEY_Tab;
    case NamedKey::Enter:
      return GDK_KEY_Return;
    case NamedKey::Escape:
      return GDK_KEY_Escape;
    case NamedKey::Backspace:
      return GDK_KEY_BackSpace;
    case NamedKey::Delete:
      return GDK_KEY_Delete;
    case NamedKey::Insert:
      return GDK_KEY_Insert;
    case NamedKey::Home:
      return GDK_KEY_Home;
    case NamedKey::End:
      return GDK_KEY_End;
    case NamedKey::PageUp:
      return GDK_KEY_Page_Up;
    case NamedKey::PageDown:
      return GDK_KEY_Page_Down;
    case NamedKey::Up:
      return GDK_KEY_Up;
    case NamedKey::Down:
      return GDK_KEY_Down;
    case NamedKey::Left:
      return GDK_KEY_Left;
    case NamedKey::Right:
      return GDK_KEY_Right;
  }
  // Reached only for a value that none of the cases names.
  return GDK_KEY_VoidSymbol;
}

// Every physical key the accelerator stands for; the first is the one shown.
std::vector<Binding> bindings_of(const menu::Accelerator& accelerator) {
  // Every binding of one accelerator shares the same modifiers; only the keys differ.
  const GdkModifierType modifiers = modifiers_of(accelerator.modifiers);
  std::vector<guint> keyvals;
  if (const auto* letter = std::get_if<menu::LetterKey>(&accelerator.key)) {
    // GDK's lower-case letter keyvals are consecutive, so 'C' gives GDK_KEY_a + 2, which is
    // GDK_KEY_c.
    keyvals.push_back(GDK_KEY_a + static_cast<guint>(letter->upper - 'A'));
  } else if (const auto* digit = std::get_if<menu::DigitKey>(&accelerator.key)) {
    // The main-row digit goes first so it is the one shown; for 3 the list is GDK_KEY_3, then
    // GDK_KEY_KP_3.
    keyvals.push_back(GDK_KEY_0 + static_cast<guint>(digit->value));
    keyvals.push_back(GDK_KEY_KP_0 + static_cast<guint>(digit->value));
  } else if (const auto* function = std::get_if<menu::FunctionKey>(&accelerator.key)) {
    // Function keys count from 1: number 5 gives GDK_KEY_F1 + 4, which is GDK_KEY_F5.
    keyvals.push_back(GDK_KEY_F1 + static_cast<guint>(function->number - 1));
  } else {
    // The remaining alternative; std::get throws if the variant holds anything else.
    const auto named = std::get<menu::NamedKey>(accelerator.key);
    keyvals.push_back(named_keyval(named));
    // Extra keys are appended after the named one, so the shown key stays the first; every branch
    // pushes at least one keyval, which makes front() on the result defined.
    if (named == menu::NamedKey::Plus) {
      keyvals.push_back(GDK_KEY_equal);
      keyvals.push_back(GDK_KEY_KP_Add);
    } else if (named == menu::NamedKey::Minus) {
      keyvals.push_back(GDK_KEY_KP_Subtract);
    } else if (named == menu::NamedKey::Enter) {
      keyvals.push_back(GDK_KEY_KP_Enter);
    }
  }
  std::vector<Binding> bindings;
  for (const guint keyval : keyvals) bindings.push_back({keyval, modifiers});
  return bindings;
}

std::string gtk_label(std::string_view label) {
  return menu::underscore_form(menu::parse_mnemonic_label(label));
}

// Null when the item's child is not an accel label, so the caller then shows no shortcut.
GtkAccelLabel* accel_label_of(GtkWidget* item) {
  GtkWidget* child = gtk_bin_get_child(GTK_BIN(item));
  return GTK_IS_ACCEL_LABEL(child) ? GTK_ACCEL_LABEL(child) : nullptr;
}

}  // namespace

NativeMenuBar::NativeMenuBar(const menu::Menu& menu, NativeWindow& window, Actions actions)
    : window_(window),
      actions_(std::move(actions)),
      bar_(GObjectPtr<GtkWidget>::share(gtk_menu_bar_new())),
      accelerators_(GObjectPtr<GtkAccelGroup>::adopt(gtk_accel_group_new())) {
  // The group goes on the window before any item is bound to it.
  gtk_window_add_accel_group(window_.window(), accelerators_.get());
  for (const auto& submenu : menu.submenus) add_submenu(submenu);
  // Last, once every submenu is in the bar: set_menu_bar grows the window by the slot's height, so
  // the bar must be complete when it is measured.
  window_.set_menu_bar(bar_.get());
}

NativeMenuBar::~NativeMenuBar() {
  // Disconnected first, so no activation can reach an Entry while the bar is being torn down.
  connections_.clear();
  gtk_window_remove_accel_group(window_.window(), accelerators_.get());
  // Without the bar the window is shorter by it, so the webview keeps its size.
  const bool shown = gtk_widget_get_realized(GTK_WIDGET(window_.window())) != FALSE;
  const LogicalSize inner = window_.inner_size();
  gtk_widget_destroy(bar_.get());
  if (shown) gtk_window_resize(window_.window(), inner.width, inner.height);
}

void NativeMenuBar::add_submenu(const menu::Submenu& submenu) {
  GtkWidget* title = gtk_menu_item_new_with_mnemonic(gtk_label(submenu.label).c_str());
  GtkWidget* items = gtk_menu_new();
  // The same group as the window's, so the accelerators show on the submenu's items.
  gtk_menu_set_accel_group(GTK_MENU(items), accelerators_.get());
  for (const auto& entry : submenu.entries) {
    gtk_menu_shell_append(GTK_MENU_SHELL(items), make_item(entry));
  }
  gtk_menu_item_set_submenu(GTK_MENU_ITEM(title), items);
  // A disabled submenu greys its title, which keeps its items out of reach.
  gtk_widget_set_sensitive(title, submenu.enabled ? TRUE : FALSE);
  gtk_menu_shell_append(GTK_MENU_SHELL(bar_.get()), title);
}

GtkWidget* NativeMenuBar::make_item(const menu::MenuEntry& entry) {
  // Separators get no Entry and no signal.
  if (std::holds_alternative<menu::Separator>(entry)) return gtk_separator_menu_item_new();
  auto data = std::make_unique<Entry>();
  // The static on_activate finds this object through it.
  data->owner = this;
  GtkWidget* item = nullptr;
  if (const auto* own = std::get_if<menu::MenuItem>(&entry)) {
    data->is_own = true;
    data->id = own->id;
    item = gtk_menu_item_new_with_mnemonic(gtk_label(own->label).c_str());
    gtk_widget_set_sensitive(item, own->enabled ? TRUE : FALSE);
    if (own->accelerator) {
      bool first = true;
      // Only the first binding is visible, so the label shows one shortcut; for Plus that is plus,
      // while equal and the keypad's plus are bound silently.
      for (const Binding& binding : bindings_of(*own->accelerator)) {
        gtk_widget_add_accelerator(item, "activate", accelerators_.get(), binding.keyval,
                                   binding.modifiers,
                                   first ? GTK_ACCEL_VISIBLE : static_cast<GtkAccelFlags>(0));
        first = false;
      }
    }
  } else {
    const auto& predefined = std::get<menu::PredefinedItem>(entry);
    data->is_own = false;
    data->predefined = predefined;
    item = gtk_menu_item_new_with_mnemonic(gtk_label(predefined.label).c_str());
    // Predefined items get no accelerator in the group, only the shortcut written on their label.
    if (const auto keystroke = menu::injected_keystroke(predefined.kind)) {
      const Binding shown = bindings_of(*keystroke).front();
      if (GtkAccelLabel* label = accel_label_of(item)) {
        gtk_accel_label_set_accel(label, shown.keyval, shown.modifiers);
      }
    }
  }
  // The Entry's heap address stays the same after it moves into entries_, so the pointer given to
  // the signal stays valid for as long as the connection lives.
  connections_.push_back(connect_signal(item, "activate", G_CALLBACK(&on_activate), data.get()));
  entries_.push_back(std::move(data));
  return item;
}

void NativeMenuBar::on_activate(GtkMenuItem* /*item*/, gpointer entry) {
  const auto* data = static_cast<const Entry*>(entry);
  data->owner->act(*data);
}

// Runs on the main thread from the item's activate signal.
void NativeMenuBar::act(const Entry& entry) {
  if (entry.is_own) {
    // Without a chosen callback an own item's choice is dropped.
    if (actions_.chosen) actions_.chosen(entry.id);
    return;
  }
  using menu::PredefinedKind;
  // The editing kinds break out of the switch and go on to the keystroke below; every other kind
  // returns.
  switch (entry.predefined.kind) {
    case PredefinedKind::CloseWindow:
      window_.request_close();
      return;
    case PredefinedKind::Quit:
      if (actions_.quit) actions_.quit();
      return;
    case PredefinedKind::Minimize:
      gtk_window_iconify(window_.window());
      return;
    case PredefinedKind::Maximize:
      gtk_window_maximize(window_.window());
      return;
    case PredefinedKind::About:
      // An About item without metadata uses default-built metadata.
      show_about(entry.predefined.about.value_or(menu::AboutMetadata{}));
      return;
    case PredefinedKind::Undo:
    case PredefinedKind::Redo:
    case PredefinedKind::Cut:
    case PredefinedKind::Copy:
    case PredefinedKind::Paste:
    case PredefinedKind::SelectAll:
      break;
  }
  const auto keystroke = menu::injected_keystroke(entry.predefined.kind);
  // A kind with no keystroke does nothing.
  if (!keystroke) return;
  const Binding key = bindings_of(*keystroke).front();
  GtkWidget* webview = GTK_WIDGET(window_.webview());
  // The page is what has the focus once the menu has closed.
  gtk_widget_grab_focus(webview);
  send_key_to_widget(webview, key.keyval, key.modifiers);
}

void NativeMenuBar::show_about(const menu::AboutMetadata& about) {
  std::string text;
  for (const auto& line : menu::about_lines(about)) {
    if (!text.empty()) text += '\n';
    text += line;
  }
  // Text goes through "%s", so a "%" in the metadata is not read as a format; the dialog is
  // destroyed along with the window.
  GtkWidget* dialog = gtk_message_dialog_new(window_.window(), GTK_DIALOG_DESTROY_WITH_PARENT,
                                             GTK_MESSAGE_INFO, GTK_BUTTONS_OK, "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), menu::about_title(about).c_str());
  // Any response, the Ok button or closing, destroys the dialog; it is shown without being run, so
  // the loop is not blocked.
  g_signal_connect(dialog, "response", G_CALLBACK(&gtk_widget_destroy), nullptr);
  gtk_widget_show(dialog);
}

void send_key_to_widget(GtkWidget* widget, guint keyval, GdkModifierType state) {
  GdkWindow* surface = gtk_widget_get_window(widget);
  // Without its own GdkWindow, as before it is realised, the widget gets no event.
  if (surface == nullptr) return;
  GdkDisplay* display = gtk_widget_get_display(widget);
  GdkSeat* seat = gdk_display_get_default_seat(display);
  // With no keyboard found, the events carry no device.
  GdkDevice* keyboard = seat != nullptr ? gdk_seat_get_keyboard(seat) : nullptr;
  // The hardware code of the key, as the keyboard would report it: the page's
  // engine reads it for KeyboardEvent.code.
  guint16 keycode = 0;
  guint8 group = 0;
  GdkKeymapKey* keys = nullptr;
  gint count = 0;
  // The first keymap entry is used; when there is none, the keycode and group stay 0. keys is
  // freed either way.
  if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys,
                                        &count) &&
      count > 0) {
    keycode = static_cast<guint16>(keys[0].keycode);
    group = static_cast<guint8>(keys[0].group);
  }
  g_free(keys);
  // A press and then a release, each a fresh event freed after it is emitted.
  for (const GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
    GdkEvent* event = gdk_event_new(type);
    // The event holds its own reference to the window, which gdk_event_free drops.
    event->key.window = GDK_WINDOW(g_object_ref(surface));
    // Marked as not synthesised, as a real key event from the keyboard is.
    event->key.send_event = FALSE;
    // The time of the event being handled, here the menu activation.
    event->key.time = gtk_get_current_event_time();
    event->key.state = static_cast<guint>(state);
    event->key.keyval = keyval;
    event->key.hardware_keycode = keycode;
    event->key.group = group;
    if (keyboard != nullptr) gdk_event_set_device(event, keyboard);
    gboolean handled = FALSE;
    // Whether the widget handled the key is not used.
    g_signal_emit_by_name(widget, type == GDK_KEY_PRESS ? "key-press-event" : "key-release-event",
                          event, &handled);
    gdk_event_free(event);
  }
}

}  // namespace pexo::fw::gtk
