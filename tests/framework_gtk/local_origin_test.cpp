/*
 * Checks that the GTK backend serves the pexo scheme through BackendConfig::serve_local. The start
 * page must load as a secure origin of its own. Only requests to the exact host localhost, with no
 * port, may reach the server, and every other request gets a 404. FakeAssets answers a fixed set
 * of paths and records each path it is asked for. load() performs a navigation and reads back the
 * main resource's status, type and body, and LocalOriginTest installs the fake before any window
 * exists.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "gtk_test_support.hpp"

namespace pexo::fw::gtk::testing {
namespace {

// Stands in for the core's asset server: the start page for "/" and
// "/index.html", a style sheet, nothing else; records what it was asked.
class FakeAssets {
 public:
  // The path is recorded before answering, so hits and misses alike appear in asked.
  std::optional<AssetResponse> serve(std::string_view path) {
    asked.emplace_back(path);
    // Rereads the start page on every call and answers both "/" and "/index.html" with it.
    const std::string page = start_page();
    if (path == "/" || path == "/index.html") {
      return AssetResponse{{page.begin(), page.end()}, "text/html", "/index.html"};
    }
    // Paths arrive still percent-encoded, so the style sheet matches only as /a%20b.css.
    if (path == "/a%20b.css") return AssetResponse{{'p', '{', '}'}, "text/css", "/a b.css"};
    return std::nullopt;
  }
  std::vector<std::string> asked;
};

struct Served {
  guint status = 0;
  std::string mime;
  std::string body;
};

Served load(WebKitWebView* view, const std::string& address) {
  // Connected before the load starts, so its end cannot be missed.
  LoadWatcher watcher(view);
  webkit_web_view_load_uri(view, address.c_str());
  EXPECT_TRUE(watcher.wait()) << address;
  Served served;
  WebKitWebResource* resource = webkit_web_view_get_main_resource(view);
  // With no main resource the empty Served comes back and the status check fails.
  if (resource == nullptr) return served;
  WebKitURIResponse* response = webkit_web_resource_get_response(resource);
  served.status = webkit_uri_response_get_status_code(response);
  served.mime = webkit_uri_response_get_mime_type(response);
  bool done = false;
  // One pointer to this pair carries both outputs into the callback; the pair lives on this frame
  // while wait_until pumps the loop.
  std::pair<bool*, std::string*> target(&done, &served.body);
  webkit_web_resource_get_data(
      resource, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* out = static_cast<std::pair<bool*, std::string*>*>(data);
        gsize length = 0;
        GErrorPtr error;
        // The caller owns the returned buffer, which GCharPtr frees; length is kept because the
        // body may contain NUL bytes.
        const GCharPtr bytes(reinterpret_cast<char*>(webkit_web_resource_get_data_finish(
            WEBKIT_WEB_RESOURCE(source), result, &length, gtk::out(error))));
        if (bytes) out->second->assign(bytes.get(), length);
        *out->first = true;
      },
      &target);
  EXPECT_TRUE(wait_until([&] { return done; }));
  return served;
}

class LocalOriginTest : public BackendTest {
 protected:
  // configure runs after the base SetUp has made the backend and before any test creates a window.
  void SetUp() override {
    BackendTest::SetUp();
    BackendConfig config;
    // Each request is forwarded to assets, a member of this fixture.
    config.serve_local = [this](std::string_view path) { return assets.serve(path); };
    backend->configure(std::move(config));
  }
  FakeAssets assets;
};

TEST_F(LocalOriginTest, StartPageIsServedAsASecureOriginOfItsOwn) {
  run([&] {
    ASSERT_TRUE(backend->create_window(1, main_window_settings("pexo://localhost/")).has_value());
    WebKitWebView* view = backend->window(1)->webview();
    LoadWatcher watcher(view);
    ASSERT_TRUE(watcher.wait());
    EXPECT_EQ(evaluate(view, "document.title"), "Pexo Ravude");
    // The page's body text at load time, ellipsis and trailing newline included.
    EXPECT_EQ(evaluate(view, "document.body.textContent"), "Loading\u2026\n");
    EXPECT_EQ(evaluate(view, "document.documentElement.lang + ' ' + document.characterSet"),
              "ko UTF-8");
    // The origin consists of scheme and host, the same form an http origin has.
    EXPECT_EQ(evaluate(view, "location.origin"), "pexo://localhost");
    EXPECT_EQ(evaluate(view, "String(window.isSecureContext)"), "true");
    // Only the page's own path reached the server during this load.
    ASSERT_EQ(assets.asked, (std::vector<std::string>{"/"}));
  });
}

TEST_F(LocalOriginTest, RequestsReachTheServerOnlyForTheLocalHost) {
  struct Case {
    std::string address;
    guint status;
    std::optional<std::string> asked;  // the path the server saw, if it was asked
    std::string mime;
  };
  const std::string page = start_page();
  // The host must be exactly localhost: another host, a longer name such as localhost.evil, or a
  // port all get 404 without asking the server, while an unknown path on localhost is asked and
  // then gets 404.
  const Case cases[] = {
      {"pexo://localhost/", 200, "/", "text/html"},
      {"pexo://localhost/index.html?x=1#top", 200, "/index.html", "text/html"},
      {"pexo://localhost/a%20b.css", 200, "/a%20b.css", "text/css"},
      {"pexo://localhost/missing", 404, "/missing", "text/plain"},
      {"pexo://other/", 404, std::nullopt, "text/plain"},
      {"pexo://localhost.evil/", 404, std::nullopt, "text/plain"},
      {"pexo://localhost:8080/", 404, std::nullopt, "text/plain"},
  };
  run([&] {
    // The window opens on about:blank, so every case below is a navigation from a page that has
    // already loaded.
    ASSERT_TRUE(backend->create_window(1, main_window_settings()).has_value());
    WebKitWebView* view = backend->window(1)->webview();
    LoadWatcher first(view);
    ASSERT_TRUE(first.wait());
    for (const Case& c : cases) {
      SCOPED_TRACE(c.address);
      // Cleared for each case, so asked holds only this load's requests; the second case shows
      // that query and fragment are not passed on.
      assets.asked.clear();
      const Served served = load(view, c.address);
      EXPECT_EQ(served.status, c.status);
      EXPECT_EQ(served.mime, c.mime);
      if (c.asked) {
        EXPECT_EQ(assets.asked, std::vector<std::string>{*c.asked});
      } else {
        EXPECT_TRUE(assets.asked.empty());
      }
      if (c.mime == "text/html") {
        // An HTML body must be the start page byte for byte.
        EXPECT_EQ(served.body, page);
      }
      if (c.status == 404) {
        // A 404 leaves the document empty, so no error text is put into the page.
        EXPECT_EQ(evaluate(view, "document.documentElement.textContent"), "");
      }
    }
  });
}

}  // namespace
}  // namespace pexo::fw::gtk::testing
