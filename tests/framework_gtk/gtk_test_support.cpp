/*
 * Implements the GTK test helpers: building a backend, pumping the default main context until a
 * condition holds or a limit passes, running page scripts, and waiting on loads. It also
 * synthesizes key, scroll and delete events through gtk_main_do_event and provides a temporary
 * folder. wait_until iterates the default context itself, so evaluate, LoadWatcher::wait and
 * BackendTest::open must be called from the thread running that context. That is where the
 * asynchronous callbacks they wait for are dispatched.
 */
#include "gtk_test_support.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <thread>

namespace pexo::fw::gtk::testing {

std::unique_ptr<GtkBackend> make_test_backend() {
  // Test displays have no accessibility bus; looking for it only costs time.
  g_setenv("NO_AT_BRIDGE", "1", FALSE);
  auto backend = GtkBackend::create();
  EXPECT_TRUE(backend.has_value()) << (backend ? "" : backend.error().message);
  // A failed creation has already been recorded by EXPECT_TRUE; the caller gets null and must
  // check it.
  return backend ? std::move(*backend) : nullptr;
}

// Checks done between non-blocking iterations; the deadline matters only while done is false, so a
// condition met at the last moment still returns true.
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    // A non-blocking iteration returns FALSE when nothing was dispatched; sleeping 1 ms then
    // avoids spinning the CPU.
    if (g_main_context_iteration(nullptr, FALSE) == FALSE) {
      std::this_thread::sleep_for(1ms);
    }
  }
  return true;
}

// The callback finds outcome on this frame through the user-data pointer and fills it while
// wait_until pumps the loop.
std::optional<std::string> evaluate(WebKitWebView* view, std::string_view script) {
  struct Outcome {
    bool done = false;
    std::optional<std::string> value;
  } outcome;
  webkit_web_view_evaluate_javascript(
      view, script.data(), static_cast<gssize>(script.size()), nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* answer = static_cast<Outcome*>(data);
        GErrorPtr error;
        // adopt takes ownership of the returned JSCValue; when the script throws, the value is
        // null, error is set and outcome.value stays empty.
        const auto value = GObjectPtr<JSCValue>::adopt(webkit_web_view_evaluate_javascript_finish(
            WEBKIT_WEB_VIEW(source), result, out(error)));
        // jsc_value_to_string returns newly allocated text, which GCharPtr frees after it has been
        // copied into the string.
        if (value) answer->value = GCharPtr(jsc_value_to_string(value.get())).get();
        answer->done = true;
      },
      &outcome);
  EXPECT_TRUE(wait_until([&] { return outcome.done; })) << "no answer to: " << script;
  return outcome.value;
}

LoadWatcher::LoadWatcher(WebKitWebView* view) : view_(view) {
  // Both handlers get this as user data, so the watcher must stay at one address while connected,
  // which the deleted copy operations support; the destructor disconnects both.
  changed_ = g_signal_connect(view, "load-changed", G_CALLBACK(&on_changed), this);
  failed_handler_ = g_signal_connect(view, "load-failed", G_CALLBACK(&on_failed), this);
}

LoadWatcher::~LoadWatcher() {
  g_signal_handler_disconnect(view_, changed_);
  g_signal_handler_disconnect(view_, failed_handler_);
}

bool LoadWatcher::wait() {
  // WebKit follows a failed load with a finished load-changed event, so finished_ ends the wait in
  // both cases and failed_ tells them apart.
  const bool ended = wait_until([this] { return finished_; });
  return ended && !failed_;
}

void LoadWatcher::on_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  // Every other load event is ignored; only the finished one ends a wait.
  if (event == WEBKIT_LOAD_FINISHED) static_cast<LoadWatcher*>(self)->finished_ = true;
}

gboolean LoadWatcher::on_failed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer self) {
  static_cast<LoadWatcher*>(self)->failed_ = true;
  // Returning FALSE lets the signal go on to other handlers.
  return FALSE;
}

namespace {

// Chooses the seat's keyboard or pointer, so synthesized events carry a device like events from
// the window system.
GdkDevice* seat_device(GtkWidget* widget, bool keyboard) {
  GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(widget));
  return keyboard ? gdk_seat_get_keyboard(seat) : gdk_seat_get_pointer(seat);
}

}  // namespace

void send_key(GtkWidget* toplevel, guint keyval, GdkModifierType state) {
  GdkWindow* surface = gtk_widget_get_window(toplevel);
  ASSERT_NE(surface, nullptr);
  guint16 keycode = 0;
  GdkKeymapKey* found = nullptr;
  gint count = 0;
  gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gtk_widget_get_display(toplevel)),
                                    keyval, &found, &count);
  const std::unique_ptr<GdkKeymapKey, GFree> keys(found);
  // Uses the first keymap entry's hardware code; when no entry exists the keycode stays 0 and only
  // keyval identifies the key.
  if (keys && count > 0) keycode = static_cast<guint16>(keys.get()[0].keycode);
  // A press and then a release with the same state, the pair a real keystroke produces.
  for (const GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
    GdkEvent* event = gdk_event_new(type);
    // gdk_event_free releases the window reference held by the event, so each event takes its own
    // reference here.
    event->key.window = GDK_WINDOW(g_object_ref(surface));
    event->key.time = GDK_CURRENT_TIME;
    event->key.state = static_cast<guint>(state);
    event->key.keyval = keyval;
    event->key.hardware_keycode = keycode;
    gdk_event_set_device(event, seat_device(toplevel, true));
    gtk_main_do_event(event);
    gdk_event_free(event);
  }
}

void send_scroll(GtkWidget* widget, GdkScrollDirection direction, double delta_y,
                 GdkModifierType state) {
  GdkWindow* surface = gtk_widget_get_window(widget);
  ASSERT_NE(surface, nullptr);
  // A real wheel turns under a pointer that has moved there first.
  GdkEvent* motion = gdk_event_new(GDK_MOTION_NOTIFY);
  motion->motion.window = GDK_WINDOW(g_object_ref(surface));
  motion->motion.time = GDK_CURRENT_TIME;
  // Motion and scroll both use (100, 100) in the window, so the wheel turns where the pointer was
  // moved.
  motion->motion.x = 100;
  motion->motion.y = 100;
  motion->motion.state = static_cast<guint>(state);
  gdk_event_set_device(motion, seat_device(widget, false));
  gtk_main_do_event(motion);
  gdk_event_free(motion);
  GdkEvent* event = gdk_event_new(GDK_SCROLL);
  event->scroll.window = GDK_WINDOW(g_object_ref(surface));
  event->scroll.time = GDK_CURRENT_TIME;
  event->scroll.x = 100;
  event->scroll.y = 100;
  event->scroll.state = static_cast<guint>(state);
  event->scroll.direction = direction;
  event->scroll.delta_y = delta_y;
  gdk_event_set_device(event, seat_device(widget, false));
  gtk_main_do_event(event);
  gdk_event_free(event);
}

void send_delete(GtkWidget* toplevel) {
  GdkWindow* surface = gtk_widget_get_window(toplevel);
  ASSERT_NE(surface, nullptr);
  GdkEvent* event = gdk_event_new(GDK_DELETE);
  // GTK dispatches this to the widget owning the window as its delete-event signal.
  event->any.window = GDK_WINDOW(g_object_ref(surface));
  gtk_main_do_event(event);
  gdk_event_free(event);
}

TempFolder::TempFolder() {
  // g_mkdtemp replaces the XXXXXX in place and creates the folder, so pattern holds the final path
  // afterwards.
  std::string pattern = (std::filesystem::temp_directory_path() / "pexo-gtk-XXXXXX").string();
  if (g_mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder");
  path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  // The error_code overload of remove_all does not throw, which a destructor needs; a failed
  // removal is ignored.
  std::filesystem::remove_all(path_, ignored);
}

WindowSettings main_window_settings(std::string url) {
  WindowSettings settings;
  settings.label = "main";
  settings.url = std::move(url);
  settings.title = "Pexo Ravude";
  settings.inner_size = {1440, 900};
  settings.min_inner_size = LogicalSize{960, 600};
  settings.devtools = true;
  settings.zoom_hotkeys = false;
  return settings;
}

void BackendTest::SetUp() {
  backend = make_test_backend();
  ASSERT_NE(backend, nullptr);
}

int BackendTest::run(const std::function<void()>& body) {
  // The body runs inside the loop, so windows and asynchronous callbacks it starts are serviced;
  // the quit(0) after it ends run() with code 0.
  return backend->run([&] {
    body();
    backend->quit(0);
  });
}

NativeWindow* BackendTest::open(WindowId id, const WindowSettings& settings) {
  const auto created = backend->create_window(id, settings);
  EXPECT_TRUE(created.has_value()) << (created ? "" : created.error().message);
  // Looked up by id whatever create_window reported; when no window exists there is nothing to
  // wait for.
  NativeWindow* window = backend->window(id);
  if (window == nullptr) return nullptr;
  const bool shown =
      wait_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(window->window())); });
  EXPECT_TRUE(shown);
  return shown ? window : nullptr;
}

std::string start_page() {
  const std::filesystem::path path =
      std::filesystem::path(PEXO_SOURCE_DIR) / "public/desktop/index.html";
  // Sized from file_size and read in binary mode, so the bytes match the file exactly, with no
  // newline translation.
  std::string bytes(std::filesystem::file_size(path), '\0');
  std::ifstream file(path, std::ios::binary);
  file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // good() turns false when fewer bytes arrived than file_size reported.
  EXPECT_TRUE(file.good()) << path;
  return bytes;
}

}  // namespace pexo::fw::gtk::testing
