/*
 * Checks the GTK backend's windows against GTK and WebKit state read directly. It covers size and
 * minimum-size behaviour, the menu bar, icons, titles, scripts, pop-ups, the inspector, address
 * reports and errors for unknown ids. Each test opens windows inside run() and uses wait_until for
 * the layout or page load it needs. It then compares backend answers such as inner_size with what
 * the widgets report. The helpers at the top read sizes from GTK, so the backend's numbers are
 * checked against an independent reading.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/backends/gtk/window_icon.hpp"
#include "gtk_test_support.hpp"

namespace pexo::fw::gtk::testing {
namespace {

// Outer size as GTK reports it, which includes a menu bar above the webview when one is attached.
LogicalSize window_size(NativeWindow& window) {
  int width = 0;
  int height = 0;
  gtk_window_get_size(window.window(), &width, &height);
  return {width, height};
}

// The widget's last allocation. It keeps its old value until GTK lays the widget out again, which
// is why every use sits inside a wait.
LogicalSize allocation(GtkWidget* widget) {
  return {gtk_widget_get_allocated_width(widget), gtk_widget_get_allocated_height(widget)};
}

// Counts toplevels that are shown. Only the list is freed, because gtk_window_list_toplevels does
// not add references to the widgets in it.
int visible_toplevels() {
  int count = 0;
  GList* all = gtk_window_list_toplevels();
  for (GList* item = all; item != nullptr; item = item->next) {
    if (gtk_widget_get_visible(GTK_WIDGET(item->data))) ++count;
  }
  g_list_free(all);
  return count;
}

using WindowTest = BackendTest;

// The webview should settle at 1440x900 once allocated, and inner_size must report the same.
TEST_F(WindowTest, OpensWithItsTitleAndTheWebviewAtTheInnerSize) {
  run([&] {
    NativeWindow* window = open(1, main_window_settings());
    ASSERT_NE(window, nullptr);
    EXPECT_STREQ(gtk_window_get_title(window->window()), "Pexo Ravude");
    const LogicalSize expected{1440, 900};
    EXPECT_TRUE(wait_until([&] { return allocation(GTK_WIDGET(window->webview())) == expected; }))
        << allocation(GTK_WIDGET(window->webview())).width << "x"
        << allocation(GTK_WIDGET(window->webview())).height;
    EXPECT_EQ(backend->inner_size(1).value(), expected);
    // No menu bar yet: the window is exactly the webview.
    EXPECT_EQ(window_size(*window), expected);
  });
}

TEST_F(WindowTest, ResizesFreelyAboveTheMinimumAndNeverBelowIt) {
  struct Case {
    LogicalSize asked;
    LogicalSize inner;
  };
  // Each case asks GTK for a size and expects each axis clamped to at least 960x600. For example,
  // 800x1000 keeps the height 1000 but lifts the width to 960, and 1600x500 keeps 1600 but lifts
  // the height to 600.
  const Case cases[] = {
      {{500, 300}, {960, 600}},
      {{1200, 700}, {1200, 700}},
      {{800, 1000}, {960, 1000}},
      {{1600, 500}, {1600, 600}},
  };
  run([&] {
    NativeWindow* window = open(1, main_window_settings());
    ASSERT_NE(window, nullptr);
    // Starts resizing only after the first allocation has settled, so a late initial layout cannot
    // be mistaken for a resize result.
    ASSERT_TRUE(wait_until([&] {
      return backend->inner_size(1).value() == LogicalSize{1440, 900};
    }));
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(c.asked.width) + "x" + std::to_string(c.asked.height));
      gtk_window_resize(window->window(), c.asked.width, c.asked.height);
      // gtk_window_resize only asks for a size, and the result arrives later, so each case waits
      // up to 5s.
      EXPECT_TRUE(wait_until([&] { return backend->inner_size(1).value() == c.inner; }, 5s))
          << backend->inner_size(1)->width << "x" << backend->inner_size(1)->height;
      EXPECT_EQ(allocation(GTK_WIDGET(window->webview())), c.inner);
    }
  });
}

TEST_F(WindowTest, MenuBarMakesTheWindowTallerAndLeavesTheInnerSize) {
  // The bar comes right after the window is created (as the setup hook does
  // it) or once the window is on screen.
  for (const bool at_once : {true, false}) {
    SCOPED_TRACE(at_once ? "attached at once" : "attached when shown");
    // Fresh backend for each pass. On the first pass the fixture's own SetUp has already run once.
    SetUp();
    run([&] {
      // The bar is given one item so that it takes up real height.
      GtkWidget* bar = gtk_menu_bar_new();
      gtk_menu_shell_append(GTK_MENU_SHELL(bar), gtk_menu_item_new_with_label("파일"));
      ASSERT_TRUE(backend->create_window(1, main_window_settings()).has_value());
      NativeWindow* window = backend->window(1);
      if (at_once) window->set_menu_bar(bar);
      // Mapped means the window is on screen. In the second pass the bar is therefore attached
      // only after showing and after the first allocation.
      ASSERT_TRUE(wait_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(window->window())); }));
      if (!at_once) {
        ASSERT_TRUE(wait_until([&] {
          return backend->inner_size(1).value() == LogicalSize{1440, 900};
        }));
        window->set_menu_bar(bar);
      }
      // GTK reports a height of 1 before a real allocation, so waiting for more than 1 waits for
      // the bar's true layout.
      ASSERT_TRUE(wait_until([&] { return gtk_widget_get_allocated_height(bar) > 1; }));
      const int bar_height = gtk_widget_get_allocated_height(bar);
      // The window grows by the bar alone. With a 30px bar the outer height becomes 930, while the
      // inner size stays 1440x900.
      EXPECT_TRUE(wait_until([&] { return window_size(*window).height == 900 + bar_height; }));
      EXPECT_EQ(backend->inner_size(1).value(), (LogicalSize{1440, 900}));
      EXPECT_EQ(allocation(GTK_WIDGET(window->webview())), (LogicalSize{1440, 900}));

      // The minimum still refers to the webview alone.
      gtk_window_resize(window->window(), 500, 300);
      EXPECT_TRUE(wait_until([&] {
        return backend->inner_size(1).value() == LogicalSize{960, 600};
      }));
      // With the same 30px bar, the 960x600 minimum for the webview means an outer size of
      // 960x630.
      EXPECT_EQ(window_size(*window), (LogicalSize{960, 600 + bar_height}));
    });
  }
}

// A 2x3 RGBA icon is 24 bytes, here 0, 10, ..., 230. configure() must make it GTK's default icon
// before any window exists, which the list check confirms.
TEST_F(WindowTest, EveryWindowGetsTheDefaultIcon) {
  Image icon;
  icon.width = 2;
  icon.height = 3;
  for (std::uint8_t i = 0; i < 24; ++i) icon.rgba.push_back(static_cast<std::uint8_t>(i * 10));
  BackendConfig config;
  config.default_icon = icon;
  backend->configure(std::move(config));
  GList* defaults = gtk_window_get_default_icon_list();
  ASSERT_EQ(g_list_length(defaults), 1U);
  EXPECT_EQ(gdk_pixbuf_get_width(GDK_PIXBUF(defaults->data)), 2);
  g_list_free(defaults);
  run([&] {
    for (const WindowId id : {WindowId{1}, WindowId{2}}) {
      SCOPED_TRACE(id);
      ASSERT_TRUE(backend->create_window(id, main_window_settings()).has_value());
      GdkPixbuf* shown = gtk_window_get_icon(backend->window(id)->window());
      ASSERT_NE(shown, nullptr);
      EXPECT_EQ(gdk_pixbuf_get_width(shown), 2);
      EXPECT_EQ(gdk_pixbuf_get_height(shown), 3);
      EXPECT_TRUE(gdk_pixbuf_get_has_alpha(shown));
      const int stride = gdk_pixbuf_get_rowstride(shown);
      const guint8* pixels = gdk_pixbuf_read_pixels(shown);
      // Compares row by row because GdkPixbuf rows may be padded out to rowstride, while icon.rgba
      // packs each 2-pixel row into exactly 8 bytes.
      for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(std::memcmp(pixels + row * stride, icon.rgba.data() + row * 8, 8), 0) << row;
      }
    }
  });
}

TEST_F(WindowTest, AnIconWhosePixelsDoNotMatchItsSizeIsLeftOut) {
  struct Case {
    std::uint32_t width;
    std::uint32_t height;
    std::size_t bytes;
  };
  // Each case must be rejected. At 4 bytes per pixel, 2x2 needs exactly 16 bytes, so 15 and 17
  // fail. A zero side fails even with zero bytes given. 0x40000000x1 would need 0x100000000 bytes,
  // not the 16 supplied.
  const Case cases[] = {{2, 2, 15}, {2, 2, 17}, {0, 4, 0}, {4, 0, 0}, {0x40000000, 1, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    Image image;
    image.width = c.width;
    image.height = c.height;
    image.rgba.assign(c.bytes, 0xff);
    EXPECT_FALSE(pixbuf_from_image(image));
  }
}

TEST_F(WindowTest, TitleChangesAndStaysValidText) {
  run([&] {
    ASSERT_TRUE(backend->create_window(1, main_window_settings()).has_value());
    GtkWindow* window = backend->window(1)->window();
    // A valid UTF-8 title with non-ASCII text must pass through unchanged.
    ASSERT_TRUE(backend->set_title(1, "보고서 – 초안.docx").has_value());
    EXPECT_STREQ(gtk_window_get_title(window), "보고서 – 초안.docx");
    // The literal is split in two so that cd is not read as part of the \xff hex escape. The 5
    // bytes are a, b, 0xff, c, d, and 0xff becomes the three UTF-8 bytes of U+FFFD.
    ASSERT_TRUE(backend
                    ->set_title(1, std::string_view("ab\xff"
                                                    "cd",
                                                    5))
                    .has_value());
    const char* shown = gtk_window_get_title(window);
    EXPECT_TRUE(g_utf8_validate(shown, -1, nullptr));
    EXPECT_EQ(std::string(shown),
              "ab\xEF\xBF\xBD"
              "cd");
  });
}

TEST_F(WindowTest, ScriptsReachThePage) {
  run([&] {
    ASSERT_TRUE(backend->create_window(1, main_window_settings()).has_value());
    WebKitWebView* view = backend->window(1)->webview();
    // The page must finish loading before eval. The result is then read back through a separate
    // evaluate call.
    LoadWatcher load(view);
    ASSERT_TRUE(load.wait());
    ASSERT_TRUE(backend->eval(1, "document.title = 'from ' + 'the shell';").has_value());
    EXPECT_TRUE(wait_until([&] { return evaluate(view, "document.title") == "from the shell"; }));
  });
}

TEST_F(WindowTest, PopUpRequestsOpenNoWindow) {
  run([&] {
    ASSERT_TRUE(backend->create_window(1, main_window_settings()).has_value());
    WebKitWebView* view = backend->window(1)->webview();
    LoadWatcher load(view);
    ASSERT_TRUE(load.wait());
    const int before = visible_toplevels();
    // window.open returning null means the request was refused, and the unchanged toplevel count
    // shows that no new visible window appeared.
    EXPECT_EQ(evaluate(view, "String(window.open('about:blank', '_blank'))"), "null");
    EXPECT_EQ(visible_toplevels(), before);
  });
}

TEST_F(WindowTest, DeveloperToolsOpenAndCloseWhenAvailable) {
  run([&] {
    WindowSettings with = main_window_settings();
    WindowSettings without = main_window_settings();
    without.label = "other";
    // Window 2 has devtools off, so open_devtools(2) is expected to succeed while is_devtools_open
    // keeps answering false.
    without.devtools = false;
    ASSERT_TRUE(backend->create_window(1, with).has_value());
    ASSERT_TRUE(backend->create_window(2, without).has_value());

    EXPECT_EQ(backend->is_devtools_open(1).value(), false);
    ASSERT_TRUE(backend->open_devtools(1).has_value());
    EXPECT_EQ(backend->is_devtools_open(1).value(), true);
    // Still open once the inspector has loaded and docked.
    EXPECT_TRUE(wait_until([&] {
      return webkit_web_inspector_is_attached(
          webkit_web_view_get_inspector(backend->window(1)->webview()));
    }));
    EXPECT_EQ(backend->is_devtools_open(1).value(), true);
    ASSERT_TRUE(backend->close_devtools(1).has_value());
    EXPECT_EQ(backend->is_devtools_open(1).value(), false);

    ASSERT_TRUE(backend->open_devtools(2).has_value());
    EXPECT_EQ(backend->is_devtools_open(2).value(), false);
  });
}

TEST_F(WindowTest, CommittedAddressesAreReported) {
  std::vector<std::pair<WindowId, std::string>> commits;
  BackendConfig config;
  // Answers every path with the same two-byte text so that the custom-scheme URL loads.
  // address_committed should then fire exactly once, with the window's id and the full URL
  // including its query.
  config.serve_local = [](std::string_view) {
    return std::optional<AssetResponse>(AssetResponse{{'o', 'k'}, "text/plain", "/"});
  };
  config.address_committed = [&](WindowId id, std::string_view url) {
    commits.emplace_back(id, std::string(url));
  };
  backend->configure(std::move(config));
  run([&] {
    ASSERT_TRUE(
        backend->create_window(7, main_window_settings("pexo://localhost/a?b=1")).has_value());
    LoadWatcher load(backend->window(7)->webview());
    ASSERT_TRUE(load.wait());
  });
  ASSERT_EQ(commits.size(), 1U);
  EXPECT_EQ(commits[0].first, 7U);
  EXPECT_EQ(commits[0].second, "pexo://localhost/a?b=1");
}

TEST_F(WindowTest, UnknownWindowsAnswerAnError) {
  run([&] {
    ASSERT_TRUE(backend->create_window(1, main_window_settings()).has_value());
    // A second create_window with an id already in use fails. Every per-window call on id 9 gives
    // the same message naming that id, and focus on the real window still works afterwards.
    EXPECT_FALSE(backend->create_window(1, main_window_settings()).has_value());
    const std::string expected = "no open window with id 9";
    EXPECT_EQ(backend->set_title(9, "x").error().message, expected);
    EXPECT_EQ(backend->eval(9, "1").error().message, expected);
    EXPECT_EQ(backend->open_devtools(9).error().message, expected);
    EXPECT_EQ(backend->close_devtools(9).error().message, expected);
    EXPECT_EQ(backend->is_devtools_open(9).error().message, expected);
    EXPECT_EQ(backend->focus(9).error().message, expected);
    EXPECT_EQ(backend->close(9).error().message, expected);
    EXPECT_EQ(backend->inner_size(9).error().message, expected);
    EXPECT_TRUE(backend->focus(1).has_value());
  });
}

}  // namespace
}  // namespace pexo::fw::gtk::testing
