// Whole calls on the GTK backend: a page from a loopback server, judged by the address the
// webview committed, through the program's permission tables.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "framework/acl/remote_origin.hpp"
#include "framework/backends/gtk/make_backend.hpp"
#include "framework/core/builder.hpp"
#include "framework/core/webview_window.hpp"
#include "glob/glob.hpp"
#include "manifest/permissions/permission_tables.hpp"

namespace pexo::fw {
namespace {

using nlohmann::json;

// Makes four calls in order and posts their outcomes, as one JSON object, to /report; the report
// ends the run. A rejection is recorded as "rejected " followed by the thrown text.
constexpr std::string_view page = R"(<!doctype html><script>
(async () => {
  const outcome = async (command, args) => {
    try { return 'resolved ' + JSON.stringify(await __PEXO__.invoke(command, args)); }
    catch (text) { return 'rejected ' + text; }
  };
  const results = {
    granted: await outcome('take_pending_file', {}),
    ungranted: await outcome('save_local_file', {base64Data: '', suggestedName: 'a'}),
    plugin: await outcome('plugin:opener|open_url', {url: 'https://example.com'}),
    unknown: await outcome('nope', {}),
  };
  fetch('/report', {method: 'POST', body: JSON.stringify(results)});
})();
</script>)";

TEST(GtkApp, APageOnALoopbackOriginIsJudgedByItsCommittedAddress) {
  httplib::Server server;
  std::mutex mutex;
  json report;
  std::optional<AppHandle> running;
  server.Get("/dashboard", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(std::string(page), "text/html");
  });
  // Parsing with exceptions off yields a discarded value on bad text instead of throwing on the
  // server's thread. exit is called only once setup has stored the handle under this mutex.
  server.Post("/report", [&](const httplib::Request& request, httplib::Response& response) {
    std::lock_guard lock(mutex);
    report = json::parse(request.body, nullptr, false);
    if (running) running->exit(0);
    response.set_content("", "text/plain");
  });
  // The system picks a free loopback port. Serving runs on its own thread so that run can own this
  // thread.
  const int port = server.bind_to_any_port("127.0.0.1");
  ASSERT_GT(port, 0);
  std::thread serving([&] { server.listen_after_bind(); });
  const std::string origin = "http://127.0.0.1:" + std::to_string(port);

  AppManifest manifest;
  manifest.settings.product_name = "Bridge GTK Test";
  manifest.settings.identifier = "com.example.bridge-gtk-test";
  // Starts from the program's tables and adds a grant of take_pending_file to this server's origin
  // in windows labelled main.
  manifest::fill_permission_authority(manifest.authority);
  // This server is granted the one own command, as the development origin is.
  auto remote = acl::compile_remote_origin(origin);
  ASSERT_TRUE(remote);
  acl::CommandGrant grant{std::move(*remote), {}, {}, std::nullopt};
  grant.window_patterns.push_back(*glob::Pattern::compile("main", glob::Flavor::label));
  manifest.authority.allowed["take_pending_file"].push_back(std::move(grant));

  auto backend = gtk::make_backend();
  // Without a usable GTK backend, such as when there is no display, the server is stopped and
  // joined before the test is skipped.
  if (!backend) {
    server.stop();
    serving.join();
    GTEST_SKIP() << backend.error().message;
  }
  std::vector<std::string> handled;
  Builder builder;
  builder.backend(std::move(*backend))
      .invoke_handler([&](Invoke& call) {
        handled.push_back(call.command + " " + call.webview.label());
        if (call.command != "take_pending_file" && call.command != "save_local_file") return false;
        call.reply.resolve(nullptr);
        return true;
      })
      .setup([&](const AppHandle& app) -> std::expected<void, std::string> {
        {
          std::lock_guard lock(mutex);
          running = app;
        }
        WindowSettings settings;
        settings.label = "main";
        settings.url = origin + "/dashboard";
        auto window = WebviewWindow::create(app, settings);
        if (!window) return std::unexpected(window.error().message);
        return {};
      });
  auto app = builder.build(std::move(manifest));
  ASSERT_TRUE(app) << app.error().message();
  // A safety net: the run ends by itself when the page never reports.
  std::atomic<bool> ended{false};
  // Checks ended every 100 ms for up to 600 turns, about 60 s. If the page never reports, it then
  // exits with code 2, so the code check fails instead of the run hanging.
  std::thread watchdog([&] {
    for (int i = 0; i < 600 && !ended; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!ended) app->handle().exit(2);
  });
  // Blocks on this thread until exit is called, by the report handler or by the watchdog.
  const int code = app->run();
  ended = true;
  watchdog.join();
  {
    std::lock_guard lock(mutex);
    // Cleared under the lock before the server stops, so a report arriving now cannot call exit on
    // a finished application.
    running.reset();
  }
  server.stop();
  serving.join();

  EXPECT_EQ(code, 0);
  // Only take_pending_file is granted to this origin. The other three are refused by the tables
  // before the dispatcher, so handled lists just that one.
  EXPECT_EQ(report, (json{{"granted", "resolved null"},
                          {"ungranted", "rejected Command save_local_file not allowed by ACL"},
                          {"plugin", "rejected Command plugin:opener|open_url not allowed by ACL"},
                          {"unknown", "rejected Command nope not allowed by ACL"}}));
  EXPECT_EQ(handled, (std::vector<std::string>{"take_pending_file main"}));
}

}  // namespace
}  // namespace pexo::fw
