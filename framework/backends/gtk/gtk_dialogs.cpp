/*
 * Keeps each open file chooser or message dialog in an Open record owned by the open_ list, and
 * passes the record's address as the data of its signal handlers. A response, or for message
 * dialogs a destroy, takes the record out of the list through take(), reads the answer, releases
 * the record, which disconnects its handlers and destroys the dialog, and only then calls the
 * caller's done callback. A record take() no longer finds is ignored, so each dialog reports at
 * most once. close_all and the destructor release every remaining record, dropping its callback
 * uncalled.
 */
#include "framework/backends/gtk/gtk_dialogs.hpp"

#include <utility>

#include "framework/backends/gtk/gobject_ptr.hpp"

namespace pexo::fw::gtk {

// One shown dialog: chooser is set for a file dialog and message for a message dialog, with the
// matching done callback.
struct GtkDialogs::Open {
  GtkDialogs* owner = nullptr;
  GObjectPtr<GtkFileChooserNative> chooser;
  GObjectPtr<GtkWidget> message;
  dialog::MessageButtons buttons = dialog::MessageButtons::ok;
  Backend::FileDialogDone file_done;
  Backend::MessageDialogDone message_done;
  // Declared last: disconnected before the dialog is released.
  SignalConnection response;
  SignalConnection destroyed;

  Open() = default;
  Open(const Open&) = delete;
  Open& operator=(const Open&) = delete;
  // Handlers are disconnected before the dialog is destroyed, so destroying it cannot reach
  // on_message_destroy with this record half gone.
  ~Open() {
    response.disconnect();
    destroyed.disconnect();
    if (chooser) gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(chooser.get()));
    if (message) gtk_widget_destroy(message.get());
  }
};

// Builds a case-insensitive glob from an extension: "Png" gives "*.[pP][nN][gG]", "mp3" gives
// "*.[mM][pP]3", and "*", "?" or "[" become "[*]", "[?]" or "[[]" so they match literally.
std::string extension_pattern(std::string_view extension) {
  std::string pattern = "*.";
  const char* at = extension.data();
  const char* end = at + extension.size();
  while (at < end) {
    const char* next = g_utf8_find_next_char(at, end);
    // At the end of the text no next character is found; the loop stops there.
    if (next == nullptr) next = end;
    const std::string_view one(at, static_cast<std::size_t>(next - at));
    const gunichar c = g_utf8_get_char_validated(at, next - at);
    // The validated read returns -1 or -2 for bytes that are not whole UTF-8; such bytes are
    // copied as they are.
    const bool valid = c != static_cast<gunichar>(-1) && c != static_cast<gunichar>(-2);
    if (one == "*" || one == "?" || one == "[") {
      pattern += "[" + std::string(one) + "]";
    } else if (valid && g_unichar_tolower(c) != g_unichar_toupper(c)) {
      // g_unichar_to_utf8 writes at most six bytes and no terminator; the zeroed buffers end each
      // string.
      char lower[8] = {};
      char upper[8] = {};
      g_unichar_to_utf8(g_unichar_tolower(c), lower);
      g_unichar_to_utf8(g_unichar_toupper(c), upper);
      pattern += "[" + std::string(lower) + upper + "]";
    } else {
      pattern += one;
    }
    at = next;
  }
  return pattern;
}

GtkDialogs::GtkDialogs() = default;

GtkDialogs::~GtkDialogs() {
  close_all();
}

void GtkDialogs::close_all() {
  // Released outside the list: a callback's destructor may reach back here.
  std::list<std::unique_ptr<Open>> closing;
  // A handler reached while the records are released then finds nothing in open_ and returns.
  closing.swap(open_);
  closing.clear();
}

// A linear search: null when the record was already taken, as by an earlier response or by
// close_all.
std::unique_ptr<GtkDialogs::Open> GtkDialogs::take(Open* open) {
  for (auto it = open_.begin(); it != open_.end(); ++it) {
    if (it->get() == open) {
      std::unique_ptr<Open> taken = std::move(*it);
      open_.erase(it);
      return taken;
    }
  }
  return nullptr;
}

void GtkDialogs::show_file(const dialog::FileDialogOptions& options, Backend::FileDialogDone done) {
  const bool save = options.kind == dialog::FileDialogOptions::Kind::save;
  auto open = std::make_unique<Open>();
  open->owner = this;
  open->file_done = std::move(done);
  // No title and no parent: the system's default title, and every window of
  // the program stays usable while the dialog is open.
  open->chooser = GObjectPtr<GtkFileChooserNative>::adopt(gtk_file_chooser_native_new(
      nullptr, nullptr, save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN, nullptr,
      nullptr));
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(open->chooser.get());
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(open->chooser.get()), FALSE);
  // Locations that are not local files may be chosen; on_file_response then falls back to the URI.
  gtk_file_chooser_set_local_only(chooser, FALSE);
  if (save) {
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    gtk_file_chooser_set_current_name(chooser, options.suggested_name.c_str());
  } else {
    // The open dialog returns a single file.
    gtk_file_chooser_set_select_multiple(chooser, FALSE);
    for (const auto& filter : options.filters) {
      GtkFileFilter* entry = gtk_file_filter_new();  // floating: the chooser takes it
      gtk_file_filter_set_name(entry, filter.name.c_str());
      for (const auto& extension : filter.extensions) {
        gtk_file_filter_add_pattern(entry, extension_pattern(extension).c_str());
      }
      gtk_file_chooser_add_filter(chooser, entry);
    }
  }
  // The raw record is the handler's data; it stays valid while the list owns it.
  open->response =
      connect_signal(open->chooser.get(), "response", G_CALLBACK(on_file_response), open.get());
  // Read before the move, which leaves `open` empty.
  GtkNativeDialog* native = GTK_NATIVE_DIALOG(open->chooser.get());
  open_.push_back(std::move(open));
  gtk_native_dialog_show(native);
}

void GtkDialogs::on_file_response(GtkNativeDialog* native, gint response, gpointer data) {
  auto* open = static_cast<Open*>(data);
  std::unique_ptr<Open> taken = open->owner->take(open);
  if (!taken) return;
  std::optional<dialog::FileChoice> choice;
  // Any response other than accept, as cancel or closing the dialog, yields no choice.
  if (response == GTK_RESPONSE_ACCEPT) {
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
    if (GCharPtr path{gtk_file_chooser_get_filename(chooser)}) {
      choice = dialog::FileChoice{dialog::FileChoice::Form::path, path.get()};
    } else if (GCharPtr uri{gtk_file_chooser_get_uri(chooser)}) {
      choice = dialog::FileChoice{dialog::FileChoice::Form::file_address, uri.get()};
    }
  }
  Backend::FileDialogDone done = std::move(taken->file_done);
  taken.reset();  // the dialog goes before its caller hears back
  if (done) done(std::move(choice));
}

void GtkDialogs::show_message(const dialog::MessageDialogOptions& options, GtkWindow* parent,
                              Backend::MessageDialogDone done) {
  GtkMessageType type = GTK_MESSAGE_INFO;
  if (options.kind == dialog::MessageKind::warning) type = GTK_MESSAGE_WARNING;
  if (options.kind == dialog::MessageKind::error) type = GTK_MESSAGE_ERROR;
  // The default response is OK for the OK sets and Yes for the Yes/No sets.
  GtkButtonsType buttons = GTK_BUTTONS_OK;
  gint default_response = GTK_RESPONSE_OK;
  switch (options.buttons) {
    case dialog::MessageButtons::ok:
      break;
    case dialog::MessageButtons::ok_cancel:
      buttons = GTK_BUTTONS_OK_CANCEL;
      break;
    case dialog::MessageButtons::yes_no:
      buttons = GTK_BUTTONS_YES_NO;
      default_response = GTK_RESPONSE_YES;
      break;
    case dialog::MessageButtons::yes_no_cancel:
      // GTK has no preset with Yes, No and Cancel, so the three buttons are added below.
      buttons = GTK_BUTTONS_NONE;
      default_response = GTK_RESPONSE_YES;
      break;
  }
  // Modal only with a parent; an unparented dialog leaves every window usable.
  const auto flags = parent != nullptr ? GTK_DIALOG_MODAL : GtkDialogFlags{};
  // The text goes in as an argument, never as a format.
  GtkWidget* widget =
      gtk_message_dialog_new(parent, flags, type, buttons, "%s", options.text.c_str());
  if (options.buttons == dialog::MessageButtons::yes_no_cancel) {
    gtk_dialog_add_buttons(GTK_DIALOG(widget), "_Cancel", GTK_RESPONSE_CANCEL, "_No",
                           GTK_RESPONSE_NO, "_Yes", GTK_RESPONSE_YES, nullptr);
  }
  if (!options.title.empty()) gtk_window_set_title(GTK_WINDOW(widget), options.title.c_str());
  gtk_dialog_set_default_response(GTK_DIALOG(widget), default_response);
  // The default button also takes the focus, so Enter picks it.
  if (GtkWidget* button =
          gtk_dialog_get_widget_for_response(GTK_DIALOG(widget), default_response)) {
    gtk_widget_grab_focus(button);
  }

  auto open = std::make_unique<Open>();
  open->owner = this;
  open->buttons = options.buttons;
  open->message_done = std::move(done);
  // The record holds its own reference, so the widget stays valid until the record drops it.
  open->message = GObjectPtr<GtkWidget>::share(widget);
  open->response = connect_signal(widget, "response", G_CALLBACK(on_message_response), open.get());
  // A modal dialog goes with its parent window; that is no answer.
  if (parent != nullptr) gtk_window_set_destroy_with_parent(GTK_WINDOW(widget), TRUE);
  open->destroyed = connect_signal(widget, "destroy", G_CALLBACK(on_message_destroy), open.get());
  open_.push_back(std::move(open));
  gtk_window_present(GTK_WINDOW(widget));
}

// Responses other than OK, Cancel, Yes and No, as closing the window, take the dismissed answer
// for the dialog's button set.
void GtkDialogs::on_message_response(GtkDialog*, gint response, gpointer data) {
  auto* open = static_cast<Open*>(data);
  std::unique_ptr<Open> taken = open->owner->take(open);
  if (!taken) return;
  dialog::MessageAnswer answer = dialog::dismissed_answer(taken->buttons);
  if (response == GTK_RESPONSE_OK) answer = dialog::MessageAnswer::ok;
  if (response == GTK_RESPONSE_CANCEL) answer = dialog::MessageAnswer::cancel;
  if (response == GTK_RESPONSE_YES) answer = dialog::MessageAnswer::yes;
  if (response == GTK_RESPONSE_NO) answer = dialog::MessageAnswer::no;
  Backend::MessageDialogDone done = std::move(taken->message_done);
  // The record's destructor disconnects the destroy handler before destroying the widget, so
  // on_message_destroy does not fire for it.
  taken.reset();
  if (done) done(answer);
}

void GtkDialogs::on_message_destroy(GtkWidget*, gpointer data) {
  auto* open = static_cast<Open*>(data);
  std::unique_ptr<Open> taken = open->owner->take(open);
  if (!taken) return;
  // Destroyed without an answer (its parent window went): the callback is
  // released uncalled, as when the loop ends.
  taken->destroyed.disconnect();
  taken->response.disconnect();
  // Dropping the reference here leaves message empty, so the record's destructor does not destroy
  // the widget again; the callback is released with the record, uncalled.
  taken->message = {};
}

}  // namespace pexo::fw::gtk
