/*
 * Checks that the GTK backend keeps website data in BackendConfig::data_folder. A cookie with an
 * expiry and localStorage written in one run are seen by a later run on the same folder, but not
 * by a run on another folder. The folder also ends up with owner-only access. LoopbackApp serves a
 * login page that sets a cookie and stores a localStorage entry, plus a dashboard that records the
 * Cookie header it receives. Each visit() call is a whole backend lifetime, so data carries over
 * only through the folder.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gtk_test_support.hpp"

namespace pexo::fw::gtk::testing {
namespace {

// A web application on loopback: /login sets the session cookie for a day,
// /dashboard records the cookies it is sent.
class LoopbackApp {
 public:
  // Routes are registered before binding, and listen_after_bind runs on its own thread, so the
  // test thread stays free to drive the backend.
  LoopbackApp() {
    server_.Get("/login", [](const httplib::Request&, httplib::Response& response) {
      // Max-Age gives the cookie an expiry, the kind of cookie the first test requires to outlive
      // the backend.
      response.set_header("Set-Cookie",
                          "better-auth.session_token=abc123; Max-Age=86400; Path=/; HttpOnly");
      response.set_content(
          "<title>in</title><script>localStorage.setItem('draft', 'kept')</script>", "text/html");
    });
    // Handlers run on server threads, so the recorded list is guarded by mutex_.
    server_.Get("/dashboard", [this](const httplib::Request& request, httplib::Response& response) {
      {
        std::lock_guard lock(mutex_);
        // A request with no Cookie header is recorded as the empty string, which the visit on the
        // other folder expects.
        cookies_.push_back(request.get_header_value("Cookie"));
      }
      response.set_content("<title>dashboard</title>", "text/html");
    });
    // bind_to_any_port picks a free loopback port and returns it for url().
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  LoopbackApp(const LoopbackApp&) = delete;
  LoopbackApp& operator=(const LoopbackApp&) = delete;
  ~LoopbackApp() {
    // stop() makes listen_after_bind return, so the join can finish.
    server_.stop();
    thread_.join();
  }
  [[nodiscard]] std::string url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
  }
  [[nodiscard]] std::vector<std::string> cookies() {
    std::lock_guard lock(mutex_);
    return cookies_;
  }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<std::string> cookies_;
};

// One run of a backend whose store is `data_folder`: opens `url`, waits for
// it and gives what `script` evaluates to there.
std::optional<std::string> visit(const std::filesystem::path& data_folder, const std::string& url,
                                 std::string_view script = "''") {
  // Stays empty when no backend could be made or the window did not open.
  std::optional<std::string> value;
  auto backend = make_test_backend();
  if (!backend) return value;
  BackendConfig config;
  config.data_folder = data_folder;
  backend->configure(std::move(config));
  // run() returns only after quit(0) inside the body, so each visit is one complete run of a fresh
  // backend.
  const int code = backend->run([&] {
    const auto created = backend->create_window(1, main_window_settings(url));
    EXPECT_TRUE(created.has_value()) << (created ? "" : created.error().message);
    if (created) {
      // Connected straight after window creation so the first load's outcome is not missed.
      LoadWatcher load(backend->window(1)->webview());
      EXPECT_TRUE(load.wait()) << url;
      // The default script "''" only waits on the page and yields an empty string.
      value = evaluate(backend->window(1)->webview(), script);
    }
    backend->quit(0);
  });
  EXPECT_EQ(code, 0);
  return value;
}

TEST(WebsiteDataStore, CookiesWithAnExpiryAndLocalStorageOutliveTheBackend) {
  LoopbackApp app;
  TempFolder home;
  const auto data = home.path() / "share" / "app.id";
  const auto elsewhere = home.path() / "share" / "other.id";

  (void)visit(data, app.url("/login"));
  EXPECT_TRUE(std::filesystem::is_regular_file(data / "cookies"));
  const auto folder_mode = std::filesystem::status(data).permissions();
  // Masking with perms::all drops the special bits, so this demands exactly rwx for the owner and
  // nothing for group or others.
  EXPECT_EQ(folder_mode & std::filesystem::perms::all, std::filesystem::perms::owner_all);

  const std::string_view stored = "String(localStorage.getItem('draft'))";
  EXPECT_EQ(visit(data, app.url("/dashboard"), stored), "kept");
  // A different folder gives a fresh store, so getItem returns null, which String() turns into
  // "null".
  EXPECT_EQ(visit(elsewhere, app.url("/dashboard"), stored), "null");
  const auto seen = app.cookies();
  // Only the two dashboard visits reach /dashboard, in order: same folder first, then the other
  // folder.
  ASSERT_EQ(seen.size(), 2U);
  EXPECT_EQ(seen[0], "better-auth.session_token=abc123");
  // Another store knows nothing of it: the cookie lived in the folder.
  EXPECT_EQ(seen[1], "");
}

// The folder holds the session: one left open to others by an earlier
// program or by hand is closed again before the store opens in it.
TEST(WebsiteDataStore, AnExistingDataFolderOpenToOthersBecomesPrivate) {
  LoopbackApp app;
  TempFolder home;
  const auto data = home.path() / "share" / "app.id";
  // The folder is created beforehand and opened to group and others for reading and listing, so
  // the test covers tightening an existing folder, not only creating a new one.
  std::filesystem::create_directories(data);
  std::filesystem::permissions(
      data, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                std::filesystem::perms::others_exec);
  (void)visit(data, app.url("/login"));
  EXPECT_TRUE(std::filesystem::is_regular_file(data / "cookies"));
  EXPECT_EQ(std::filesystem::status(data).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
}

TEST(WebsiteDataStore, AnUnwritableDataFolderFailsTheWindow) {
  TempFolder home;
  const auto blocker = home.path() / "file";
  { std::ofstream(blocker) << "x"; }
  auto backend = make_test_backend();
  ASSERT_NE(backend, nullptr);
  BackendConfig config;
  config.data_folder = blocker / "app.id";
  backend->configure(std::move(config));
  const int code = backend->run([&] {
    const auto created = backend->create_window(1, main_window_settings());
    // The window must be refused with a message naming the data folder, and nothing may be
    // registered under id 1.
    ASSERT_FALSE(created.has_value());
    EXPECT_NE(created.error().message.find("cannot create the webview data folder"),
              std::string::npos)
        << created.error().message;
    EXPECT_EQ(backend->window(1), nullptr);
    backend->quit(0);
  });
  EXPECT_EQ(code, 0);
}

}  // namespace
}  // namespace pexo::fw::gtk::testing
