/*
 * Checks that the zoom_hotkeys window setting decides who handles Control+key and Control+wheel
 * zoom gestures. With it off, the events reach the page and the webview's zoom stays at 1.0. With
 * it on, the webview's zoom level moves in the gesture's direction. ZoomTest serves a logging page
 * for every local path, and open_page loads it into window 1 and gives the webview focus.
 * gestures() lists each synthetic event with what the page should log and which way zoom should
 * move.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gtk_test_support.hpp"

namespace pexo::fw::gtk::testing {
namespace {

// A page that logs the keys and wheel turns it sees, with Control marked "^".
constexpr std::string_view logging_page =
    "<!doctype html><title>zoom</title><script>"
    "window.seen = [];"
    "addEventListener('keydown', e => seen.push('key ' + e.key + (e.ctrlKey ? '^' : '')));"
    "addEventListener('wheel', e => seen.push('wheel ' + Math.sign(e.deltaY) + (e.ctrlKey ? '^' : "
    "'')),"
    " {passive: false});"
    "</script>";

// One synthetic event plus its expected outcome in each mode: the log entry when the page handles
// it, and the zoom direction when the webview does.
struct Gesture {
  std::string name;
  std::function<void(NativeWindow&)> send;
  std::string seen;  // what the page logs for it
  int direction;     // +1 zooms in, -1 out, 0 resets
};

std::vector<Gesture> gestures() {
  // Key presses go to the toplevel, which passes them to the focused webview. Wheel turns are sent
  // to the webview itself.
  auto key = [](guint keyval) {
    return [keyval](NativeWindow& window) {
      send_key(GTK_WIDGET(window.window()), keyval, GDK_CONTROL_MASK);
    };
  };
  auto wheel = [](GdkScrollDirection direction, double delta) {
    return [direction, delta](NativeWindow& window) {
      send_scroll(GTK_WIDGET(window.webview()), direction, delta, GDK_CONTROL_MASK);
    };
  };
  // A wheel up gives a negative deltaY, hence "wheel -1^" for zooming in. The smooth case carries
  // its direction only in the -1.5 delta. Ctrl+equal and keypad plus are listed because both are
  // expected to zoom in like Ctrl+plus.
  return {
      {"Ctrl+plus", key(GDK_KEY_plus), "key +^", 1},
      {"Ctrl+equal", key(GDK_KEY_equal), "key =^", 1},
      {"Ctrl+keypad plus", key(GDK_KEY_KP_Add), "key +^", 1},
      {"Ctrl+minus", key(GDK_KEY_minus), "key -^", -1},
      {"Ctrl+0", key(GDK_KEY_0), "key 0^", 0},
      {"Ctrl+wheel up", wheel(GDK_SCROLL_UP, 0), "wheel -1^", 1},
      {"Ctrl+wheel down", wheel(GDK_SCROLL_DOWN, 0), "wheel 1^", -1},
      {"Ctrl+smooth wheel up", wheel(GDK_SCROLL_SMOOTH, -1.5), "wheel -1^", 1},
  };
}

class ZoomTest : public BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    BackendConfig config;
    config.serve_local = [](std::string_view) {
      return std::optional<AssetResponse>(
          AssetResponse{{logging_page.begin(), logging_page.end()}, "text/html", "/"});
    };
    backend->configure(std::move(config));
  }

  // Returns null if creation or loading fails. It waits for the webview to be mapped and grabs
  // focus, so that synthetic keys reach the page.
  NativeWindow* open_page(bool zoom_hotkeys) {
    WindowSettings settings = main_window_settings("pexo://localhost/");
    settings.zoom_hotkeys = zoom_hotkeys;
    if (!backend->create_window(1, settings)) return nullptr;
    NativeWindow* window = backend->window(1);
    LoadWatcher load(window->webview());
    if (!load.wait()) return nullptr;
    EXPECT_TRUE(wait_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(window->webview())); }));
    gtk_widget_grab_focus(GTK_WIDGET(window->webview()));
    return window;
  }
};

TEST_F(ZoomTest, WithItsZoomKeysOffTheWebviewLeavesZoomToThePage) {
  run([&] {
    NativeWindow* window = open_page(false);
    ASSERT_NE(window, nullptr);
    for (const Gesture& gesture : gestures()) {
      SCOPED_TRACE(gesture.name);
      // Clears the log before each gesture, and the 'ok' result confirms the script actually ran.
      ASSERT_EQ(evaluate(window->webview(), "seen = []; 'ok'"), "ok");
      // The page gets the event, so it can zoom itself; the webview does not.
      // The engine may drop the very first synthetic wheel turn, so a gesture
      // is repeated until the page has seen it.
      std::optional<std::string> seen;
      // At most 5 attempts of up to 1s each, stopping as soon as the log is non-empty.
      for (int attempt = 0; attempt < 5 && seen.value_or("").empty(); ++attempt) {
        gesture.send(*window);
        wait_until(
            [&] {
              seen = evaluate(window->webview(), "seen.join()");
              return !seen.value_or("").empty();
            },
            1s);
      }
      ASSERT_TRUE(seen.has_value());
      EXPECT_EQ(seen->substr(0, gesture.seen.size()), gesture.seen);
      // Every event logged is this gesture (repeats included).
      std::string rest = *seen;
      // Strips leading copies of the expected entry. For example, "key +^,key +^" leaves "", while
      // any other logged event remains and fails the check.
      while (rest.starts_with(gesture.seen)) {
        rest.erase(0, gesture.seen.size());
        if (rest.starts_with(",")) rest.erase(0, 1);
      }
      EXPECT_EQ(rest, "") << *seen;
      EXPECT_EQ(webkit_web_view_get_zoom_level(window->webview()), 1.0);
    }
    // A visualViewport scale of 1 shows that no page-scale zoom happened either.
    EXPECT_EQ(evaluate(window->webview(), "String(visualViewport.scale)"), "1");
  });
}

TEST_F(ZoomTest, WithItsZoomKeysOnTheWebviewZooms) {
  run([&] {
    NativeWindow* window = open_page(true);
    ASSERT_NE(window, nullptr);
    for (const Gesture& gesture : gestures()) {
      SCOPED_TRACE(gesture.name);
      // Each gesture is judged from 1.0. The level is read right after send with no wait in
      // between.
      webkit_web_view_set_zoom_level(window->webview(), 1.0);
      gesture.send(*window);
      const double level = webkit_web_view_get_zoom_level(window->webview());
      if (gesture.direction > 0) {
        EXPECT_GT(level, 1.0);
      } else if (gesture.direction < 0) {
        EXPECT_LT(level, 1.0);
      } else {
        EXPECT_EQ(level, 1.0);
      }
    }
    // Ctrl+0 after zooming in comes back to the natural size.
    send_key(GTK_WIDGET(window->window()), GDK_KEY_plus, GDK_CONTROL_MASK);
    ASSERT_GT(webkit_web_view_get_zoom_level(window->webview()), 1.0);
    send_key(GTK_WIDGET(window->window()), GDK_KEY_0, GDK_CONTROL_MASK);
    EXPECT_EQ(webkit_web_view_get_zoom_level(window->webview()), 1.0);
  });
}

}  // namespace
}  // namespace pexo::fw::gtk::testing
