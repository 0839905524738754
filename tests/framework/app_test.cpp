/*
 * Drives Builder, App, WebviewWindow and the task runtime on the headless backend, which records
 * every window action and lets tests inject failures, user closes and commits. Each test builds an
 * app, does its work in the setup hook or the run-event callback, and inspects the backend's
 * records after run returns. The tests pin the startup order (asset setup, setup hook, Ready) and
 * how the loop ends: the last window closing gives 0, exit gives its code. They also cover what a
 * closed window's handle answers, and that work from other threads runs on the main thread in
 * posting order.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <map>
#include <mutex>
#include <thread>

#include "framework/backends/headless/headless_backend.hpp"
#include "framework/core/builder.hpp"
#include "framework/core/task_runtime.hpp"
#include "framework/core/webview_window.hpp"
#include "framework/plugins/dialog_plugin.hpp"
#include "framework/plugins/fs_plugin.hpp"
#include "framework/plugins/opener_plugin.hpp"
#include "framework/plugins/shell_plugin.hpp"

namespace pexo::fw {
namespace {

using namespace std::chrono_literals;
using headless::HeadlessBackend;
using headless::Operation;

// Records the order in which the framework calls into the program.
struct Journal {
  std::vector<std::string> entries;
};

class JournalAssets final : public AssetSource {
 public:
  explicit JournalAssets(Journal& journal) : journal_(journal) {}
  void setup(App&) override { journal_.entries.push_back("assets setup"); }
  // Answers only the exact key "/index.html", so any request that falls back to the root index
  // gets this page.
  std::optional<std::vector<std::uint8_t>> get(std::string_view key) const override {
    if (key != "/index.html") return std::nullopt;
    const std::string_view page = "<!doctype html>";
    return std::vector<std::uint8_t>(page.begin(), page.end());
  }
  std::vector<std::pair<std::string_view, std::span<const std::uint8_t>>> iterate() const override {
    return {};
  }
  std::vector<CspHash> csp_hashes(std::string_view) const override { return {}; }

 private:
  Journal& journal_;
};

// The identifier is a plain folder name, so building with it passes the paths check that
// "../escape" fails below.
AppManifest test_manifest() {
  AppManifest manifest;
  manifest.settings.product_name = "Test";
  manifest.settings.identifier = "com.example.framework-test";
  return manifest;
}

// The URL, sizes and title set here are what the window tests expect back from the backend's
// record.
WindowSettings main_settings() {
  WindowSettings settings;
  settings.label = "main";
  settings.url = "http://localhost:3000/dashboard";
  settings.title = "Pexo Ravude";
  settings.inner_size = {1440, 900};
  settings.min_inner_size = LogicalSize{960, 600};
  return settings;
}

// A built app with a headless backend the test can still inspect.
struct TestApp {
  // Taken before the unique_ptr moves into the builder, so tests can still reach the backend the
  // app owns.
  HeadlessBackend* backend = nullptr;
  std::optional<App> app;
};

TestApp build(Builder builder, AppManifest manifest = test_manifest()) {
  auto backend = std::make_unique<HeadlessBackend>();
  TestApp result;
  result.backend = backend.get();
  auto app = builder.backend(std::move(backend)).build(std::move(manifest));
  if (!app) ADD_FAILURE() << app.error().message();
  // Moved in only on success; a failed build leaves app empty, after ADD_FAILURE has reported why.
  if (app) result.app.emplace(std::move(*app));
  return result;
}

TEST(Builder, KeepsPluginOrderAndStateByType) {
  struct Pending {
    std::string path;
  };
  // Managed as a shared_ptr: state<std::atomic<int>> must then give the object it points to, at
  // the same address, not a copy.
  auto shared = std::make_shared<std::atomic<int>>(7);
  Builder builder;
  builder.plugin(std::make_unique<plugins::ShellPlugin>())
      .plugin(std::make_unique<plugins::DialogPlugin>())
      .plugin(std::make_unique<plugins::FsPlugin>())
      .plugin(std::make_unique<plugins::OpenerPlugin>())
      .manage(Pending{"notes.txt"})
      .manage(shared);
  auto t = build(std::move(builder));
  ASSERT_TRUE(t.app);
  const AppHandle app = t.app->handle();
  // Names come back in the order the plugins were added, not sorted.
  EXPECT_EQ(app.plugin_names(), (std::vector<std::string>{"shell", "dialog", "fs", "opener"}));
  ASSERT_NE(app.plugin("opener"), nullptr);
  EXPECT_EQ(app.plugin("opener")->name(), "opener");
  // Plugin lookup is by exact, case-sensitive name.
  EXPECT_EQ(app.plugin("Opener"), nullptr);
  EXPECT_EQ(app.state<Pending>().path, "notes.txt");
  EXPECT_EQ(&app.state<std::atomic<int>>(), shared.get());
  // A type that was never managed gives nullptr from try_state.
  EXPECT_EQ(app.try_state<std::string>(), nullptr);
  EXPECT_EQ(app.settings().identifier, "com.example.framework-test");
  EXPECT_TRUE(t.backend->configured());
  // Building configures the backend with the local data folder, which is named after the
  // identifier.
  EXPECT_EQ(t.backend->data_folder(), app.paths().local_data);
  EXPECT_EQ(app.paths().local_data.filename(), "com.example.framework-test");
}

TEST(Builder, RefusesDuplicatesAndAMissingBackend) {
  {
    Builder builder;
    // The two FsPlugin instances share the name "fs", which the duplicate check reports.
    builder.plugin(std::make_unique<plugins::FsPlugin>())
        .plugin(std::make_unique<plugins::FsPlugin>())
        .backend(std::make_unique<HeadlessBackend>());
    const auto app = builder.build(test_manifest());
    ASSERT_FALSE(app);
    EXPECT_EQ(app.error().kind, BuildError::Kind::DuplicatePlugin);
    EXPECT_EQ(app.error().debug_text(), "DuplicatePlugin(\"fs\")");
    EXPECT_EQ(app.error().message(), "plug-in `fs` is added twice");
  }
  {
    Builder builder;
    // State is keyed by type, so two ints clash even with different values.
    builder.manage(1).manage(2).backend(std::make_unique<HeadlessBackend>());
    const auto app = builder.build(test_manifest());
    ASSERT_FALSE(app);
    EXPECT_EQ(app.error().kind, BuildError::Kind::DuplicateState);
  }
  {
    Builder builder;
    // No backend is given at all.
    const auto app = builder.build(test_manifest());
    ASSERT_FALSE(app);
    EXPECT_EQ(app.error().kind, BuildError::Kind::NoBackend);
  }
  {
    AppManifest manifest = test_manifest();
    // An identifier that would climb out of the data folder fails path resolution and is reported
    // as a Paths error.
    manifest.settings.identifier = "../escape";
    Builder builder;
    builder.backend(std::make_unique<HeadlessBackend>());
    const auto app = builder.build(std::move(manifest));
    ASSERT_FALSE(app);
    EXPECT_EQ(app.error().kind, BuildError::Kind::Paths);
  }
}

TEST(App, CallsAssetSetupThenTheSetupHookOnceInTheRunningLoop) {
  Journal journal;
  const auto main_thread = std::this_thread::get_id();
  HeadlessBackend* seen_backend = nullptr;
  Builder builder;
  // Checks from inside the hook that it runs on the thread that called run, after the backend's
  // loop has started.
  builder.setup([&](const AppHandle& app) -> std::expected<void, std::string> {
    journal.entries.push_back("setup hook");
    EXPECT_EQ(std::this_thread::get_id(), main_thread);
    EXPECT_TRUE(app.on_main_thread());
    EXPECT_TRUE(seen_backend != nullptr && seen_backend->running());
    auto window = WebviewWindow::create(app, main_settings());
    if (!window) return std::unexpected(window.error().message);
    return {};
  });
  AppManifest manifest = test_manifest();
  manifest.assets = std::make_unique<JournalAssets>(journal);
  auto t = build(std::move(builder), std::move(manifest));
  // Set after build but before run; the hook only runs inside run, so it sees the pointer.
  seen_backend = t.backend;
  const int code = t.app->run([&](const AppHandle& app, const RunEvent& event) {
    if (std::holds_alternative<run_event::Ready>(event)) {
      journal.entries.push_back("ready");
      // Closing the only window ends the loop, giving WindowClosed and then Exit with code 0;
      // value() throws if the close fails.
      app.webview_window("main")->close().value();
    } else if (const auto* closed = std::get_if<run_event::WindowClosed>(&event)) {
      journal.entries.push_back("closed " + closed->label);
    } else if (const auto* exit = std::get_if<run_event::Exit>(&event)) {
      journal.entries.push_back("exit " + std::to_string(exit->code));
    }
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(journal.entries, (std::vector<std::string>{"assets setup", "setup hook", "ready",
                                                       "closed main", "exit 0"}));
}

TEST(AppDeathTest, ASetupErrorIsFatal) {
  // The threadsafe style re-runs the test binary for the death test, so the child starts without
  // threads left over from the parent.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        Builder builder;
        builder.setup([](const AppHandle&) -> std::expected<void, std::string> {
          return std::unexpected("no window");
        });
        auto t = build(std::move(builder));
        (void)t.app->run();
      },
      testing::KilledBySignal(SIGABRT),
      "^thread 'main' failed at framework/core/app.cpp:[0-9]+:[0-9]+:\nFailed to setup app: "
      "error encountered during setup hook: no window\n$");
}

TEST(App, CreatesTheWindowWithItsSettingsAndTheManifestIcon) {
  AppManifest manifest = test_manifest();
  // A 1×1 RGBA image: four bytes for its one pixel.
  manifest.default_window_icon = Image{{1, 2, 3, 4}, 1, 1};
  Builder builder;
  builder.setup([](const AppHandle& app) -> std::expected<void, std::string> {
    auto window = WebviewWindow::create(app, main_settings());
    EXPECT_TRUE(window);
    EXPECT_TRUE(window->set_focus());
    EXPECT_EQ(window->inner_size(), LogicalSize(1440, 900));
    EXPECT_EQ(window->url(), "http://localhost:3000/dashboard");
    // A second window of the same label is refused while the first is open.
    const auto again = WebviewWindow::create(app, main_settings());
    EXPECT_FALSE(again);
    // Exiting from the hook while the window is still open makes run return 3.
    app.exit(3);
    return {};
  });
  auto t = build(std::move(builder), std::move(manifest));
  EXPECT_EQ(t.app->run(), 3);
  const auto record = t.backend->window("main");
  ASSERT_TRUE(record);
  EXPECT_EQ(record->settings.url, "http://localhost:3000/dashboard");
  EXPECT_EQ(record->title, "Pexo Ravude");
  EXPECT_EQ(record->settings.inner_size, LogicalSize(1440, 900));
  EXPECT_EQ(record->settings.min_inner_size, LogicalSize(960, 600));
  // main_settings sets neither field, so these are the defaults: devtools on, zoom hotkeys off.
  EXPECT_TRUE(record->settings.devtools);
  EXPECT_FALSE(record->settings.zoom_hotkeys);
  EXPECT_EQ(record->focus_requests, 1);
  // The refused second create left no record behind.
  EXPECT_EQ(t.backend->windows().size(), 1U);
  ASSERT_TRUE(t.backend->default_icon());
  EXPECT_EQ(t.backend->default_icon()->rgba, (std::vector<std::uint8_t>{1, 2, 3, 4}));
}

TEST(App, RunEndsWithZeroWhenTheLastWindowCloses) {
  Builder builder;
  builder.setup([](const AppHandle& app) -> std::expected<void, std::string> {
    auto first = main_settings();
    auto second = main_settings();
    second.label = "second";
    EXPECT_TRUE(WebviewWindow::create(app, first));
    EXPECT_TRUE(WebviewWindow::create(app, second));
    return {};
  });
  std::vector<std::string> closed;
  HeadlessBackend* backend = nullptr;
  auto t = build(std::move(builder));
  // The callback captures it by reference, so assigning it before run is enough.
  backend = t.backend;
  const int code = t.app->run([&](const AppHandle& app, const RunEvent& event) {
    if (std::holds_alternative<run_event::Ready>(event)) {
      EXPECT_EQ(app.window_labels(), (std::vector<std::string>{"main", "second"}));
      // Simulates the user closing the window, as opposed to close() called from code.
      backend->simulate_user_close("second");
    }
    if (const auto* c = std::get_if<run_event::WindowClosed>(&event)) {
      closed.push_back(c->label);
      if (c->label == "second") {
        // One window left: the loop goes on.
        EXPECT_EQ(app.window_labels(), (std::vector<std::string>{"main"}));
        backend->simulate_user_close("main");
      }
    }
  });
  EXPECT_EQ(code, 0);
  // WindowClosed events arrive in the order the closes were made.
  EXPECT_EQ(closed, (std::vector<std::string>{"second", "main"}));
}

TEST(App, ExitEndsTheLoopWithItsCodeEvenWithWindowsOpen) {
  for (const int wanted : {0, 1, 42}) {
    Builder builder;
    builder.setup([wanted](const AppHandle& app) -> std::expected<void, std::string> {
      EXPECT_TRUE(WebviewWindow::create(app, main_settings()));
      // From another thread, as a command on a task would.
      std::thread([app, wanted] { app.exit(wanted); }).join();
      return {};
    });
    auto t = build(std::move(builder));
    EXPECT_EQ(t.app->run(), wanted);
    // exit does not close windows: the record shows main still open.
    EXPECT_FALSE(t.backend->window("main")->closed);
  }
}

TEST(App, AClosedWindowIsGoneAndItsHandleAnswersErrors) {
  std::optional<WebviewWindow> kept;
  Builder builder;
  builder.setup([&](const AppHandle& app) -> std::expected<void, std::string> {
    auto main = WebviewWindow::create(app, main_settings());
    auto other_settings = main_settings();
    other_settings.label = "other";
    EXPECT_TRUE(WebviewWindow::create(app, other_settings));
    // A copy of the handle, kept past the close to see what a stale handle answers.
    kept = *main;
    EXPECT_TRUE(main->close());
    // The close goes through the loop: look again once it has run.
    EXPECT_TRUE(app.post([app, &kept] {
      EXPECT_FALSE(app.webview_window("main"));
      EXPECT_FALSE(kept->is_open());
      const std::string closed = "window `main` is closed";
      // Every action, getters included, fails with this same message once the window is gone.
      EXPECT_EQ(kept->set_title("x").error().message, closed);
      EXPECT_EQ(kept->eval("1").error().message, closed);
      EXPECT_EQ(kept->open_devtools().error().message, closed);
      EXPECT_EQ(kept->close_devtools().error().message, closed);
      EXPECT_EQ(kept->is_devtools_open().error().message, closed);
      EXPECT_EQ(kept->set_focus().error().message, closed);
      EXPECT_EQ(kept->close().error().message, closed);
      EXPECT_EQ(kept->inner_size().error().message, closed);
      EXPECT_EQ(kept->url().error().message, closed);
      // A new window of the label is another window: the old handle stays closed.
      auto again = WebviewWindow::create(app, main_settings());
      EXPECT_TRUE(again);
      EXPECT_FALSE(kept->is_open());
      // The handles compare unequal although the label is the same.
      EXPECT_FALSE(*again == *kept);
      EXPECT_TRUE(app.webview_window("main"));
      app.exit(0);
    }));
    return {};
  });
  auto t = build(std::move(builder));
  EXPECT_EQ(t.app->run(), 0);
  const auto records = t.backend->windows();
  // Three windows were made: main, other and the second main; other keeps the loop running while
  // main is closed and made again.
  ASSERT_EQ(records.size(), 3U);
  EXPECT_TRUE(records[0].close_requested && records[0].closed);
  // The stale handle's refused set_title and eval left nothing in the first record.
  EXPECT_TRUE(records[0].titles.empty());
  EXPECT_TRUE(records[0].scripts.empty());
  EXPECT_FALSE(records[2].closed);
}

TEST(App, WindowActionsRecordTitlesScriptsAndDevtools) {
  Builder builder;
  builder.setup([](const AppHandle& app) -> std::expected<void, std::string> {
    auto window = WebviewWindow::create(app, main_settings()).value();
    EXPECT_TRUE(window.set_title("a — Pexo Ravude"));
    EXPECT_TRUE(window.eval("window.location.reload();"));
    // is_devtools_open returns an expected<bool>; comparing it with false checks both that it
    // succeeded and its value.
    EXPECT_EQ(window.is_devtools_open(), false);
    EXPECT_TRUE(window.open_devtools());
    EXPECT_EQ(window.is_devtools_open(), true);
    EXPECT_TRUE(window.close_devtools());
    EXPECT_EQ(window.is_devtools_open(), false);
    app.exit(0);
    return {};
  });
  auto t = build(std::move(builder));
  EXPECT_EQ(t.app->run(), 0);
  const auto record = t.backend->window("main");
  EXPECT_EQ(record->title, "a — Pexo Ravude");
  // titles keeps every successful set_title in order; the initial title from the settings is not
  // in it.
  EXPECT_EQ(record->titles, (std::vector<std::string>{"a — Pexo Ravude"}));
  EXPECT_EQ(record->scripts, (std::vector<std::string>{"window.location.reload();"}));
}

TEST(App, PlatformFailuresReachTheCaller) {
  Builder builder;
  HeadlessBackend* backend = nullptr;
  builder.setup([&](const AppHandle& app) -> std::expected<void, std::string> {
    // fail_next affects only the next call of that operation, so the following create succeeds.
    backend->fail_next(Operation::CreateWindow, "no display");
    const auto failed = WebviewWindow::create(app, main_settings());
    EXPECT_EQ(failed.error().message, "no display");
    EXPECT_FALSE(app.webview_window("main"));
    auto window = WebviewWindow::create(app, main_settings()).value();
    backend->fail_next(Operation::SetTitle, "title refused");
    EXPECT_EQ(window.set_title("x").error().message, "title refused");
    backend->fail_next(Operation::Eval, "not delivered");
    EXPECT_EQ(window.eval("1").error().message, "not delivered");
    // After the injected failure eval works again, so only "2" is recorded.
    EXPECT_TRUE(window.eval("2"));
    app.exit(0);
    return {};
  });
  auto t = build(std::move(builder));
  backend = t.backend;
  EXPECT_EQ(t.app->run(), 0);
  EXPECT_EQ(t.backend->window("main")->scripts, (std::vector<std::string>{"2"}));
  // The failed set_title left the title from the settings in place.
  EXPECT_EQ(t.backend->window("main")->title, "Pexo Ravude");
}

TEST(App, WorkPostedFromOtherThreadsRunsOnTheMainThread) {
  const auto main_thread = std::this_thread::get_id();
  std::vector<int> order;
  std::atomic<bool> all_on_main{true};
  std::thread worker;
  Builder builder;
  builder.setup([&](const AppHandle& app) -> std::expected<void, std::string> {
    auto window = WebviewWindow::create(app, main_settings()).value();
    // window and app are copied into the worker, which outlives the hook; order and main_thread
    // are captured by reference and used only by posted work.
    worker = std::thread([&, app, window] {
      for (int i = 0; i < 100; ++i) {
        EXPECT_TRUE(app.post([&, i] {
          if (std::this_thread::get_id() != main_thread) all_on_main = false;
          order.push_back(i);
        }));
      }
      // Off the main thread, window actions go through the loop too.
      EXPECT_TRUE(window.set_title("from a worker"));
      EXPECT_TRUE(window.eval("from a worker"));
      // inner_size, which returns a value, is refused off the main thread, while set_title and
      // eval above are carried out.
      EXPECT_EQ(window.inner_size().error().message,
                "inner_size must be called on the main thread");
      // Creating a window off the main thread is refused too.
      EXPECT_FALSE(WebviewWindow::create(app, main_settings()));
      app.exit(0);
    });
    return {};
  });
  auto t = build(std::move(builder));
  EXPECT_EQ(t.app->run(), 0);
  // Joined after run, so the worker's last calls, exit included, have returned.
  worker.join();
  EXPECT_TRUE(all_on_main);
  ASSERT_EQ(order.size(), 100U);
  // Posts from one thread run in the order they were posted.
  for (int i = 0; i < 100; ++i) EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
  EXPECT_EQ(t.backend->window("main")->title, "from a worker");
  EXPECT_EQ(t.backend->window("main")->scripts, (std::vector<std::string>{"from a worker"}));
  // Once the loop has ended nothing more is taken.
  EXPECT_FALSE(t.app->handle().post([] {}));
}

TEST(App, TwentyTasksBlockAtOnceUntilTheMainThreadReleasesThem) {
  constexpr int tasks = 20;
  std::mutex mutex;
  std::condition_variable changed;
  bool released = false;
  // Touched only inside posted work, which runs on the main thread, so a plain int is enough.
  int started_on_main = 0;  // main thread only
  int finished_on_main = 0;
  std::atomic<int> timed_out{0};
  Builder builder;
  builder.setup([&](const AppHandle& app) -> std::expected<void, std::string> {
    for (int i = 0; i < tasks; ++i) {
      // Each task copies the handle; the counters, mutex and condition are captured by reference
      // and live until run returns.
      app.tasks().spawn([&, app] {
        app.post([&, app] {
          // The last one to start lets all of them go: only possible when
          // all twenty are blocked at once.
          if (++started_on_main == tasks) {
            std::lock_guard lock(mutex);
            released = true;
            changed.notify_all();
          }
        });
        {
          std::unique_lock lock(mutex);
          // The predicate form covers spurious wakeups and a release that came before the wait
          // began.
          if (!changed.wait_for(lock, 10s, [&] { return released; })) ++timed_out;
        }
        app.post([&, app] {
          // The last task to finish ends the loop, so run returns only after all twenty were
          // released.
          if (++finished_on_main == tasks) app.exit(0);
        });
      });
    }
    return {};
  });
  auto t = build(std::move(builder));
  EXPECT_EQ(t.app->run(), 0);
  // Any timeout means the tasks were not all blocked at the same time.
  EXPECT_EQ(timed_out.load(), 0);
  EXPECT_EQ(finished_on_main, tasks);
}

TEST(App, ServesTheLocalOriginFromTheManifestAssets) {
  Journal journal;
  AppManifest manifest = test_manifest();
  manifest.assets = std::make_unique<JournalAssets>(journal);
  // There is no run call: the backend serves local requests right after build.
  auto t = build(Builder{}, std::move(manifest));
  // An unknown route falls back to the root index and is typed by the key that hit.
  const auto page = t.backend->request_local("/some/route");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->key, "/index.html");
  EXPECT_EQ(page->content_type, "text/html");
  EXPECT_EQ(std::string(page->body.begin(), page->body.end()), "<!doctype html>");

  // Without an asset table there is nothing to serve, not even the root.
  auto bare = build(Builder{});  // no asset table at all
  EXPECT_FALSE(bare.backend->request_local("/"));
}

TEST(App, CommittedAddressesBecomeTheWindowsUrl) {
  Builder builder;
  HeadlessBackend* backend = nullptr;
  builder.setup([&](const AppHandle& app) -> std::expected<void, std::string> {
    EXPECT_TRUE(WebviewWindow::create(app, main_settings()));
    backend->simulate_commit("main", "pexo://localhost/");
    // The check runs in posted work once the loop is going, and expects the committed address, not
    // the URL from the settings.
    app.post([app] {
      EXPECT_EQ(app.webview_window("main")->url(), "pexo://localhost/");
      app.exit(0);
    });
    return {};
  });
  auto t = build(std::move(builder));
  backend = t.backend;
  EXPECT_EQ(t.app->run(), 0);
}

TEST(AppDeathTest, RunningTwiceIsFatal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        Builder builder;
        builder.setup([](const AppHandle& app) -> std::expected<void, std::string> {
          // The first run ends at once; the second call must abort rather than return.
          app.exit(0);
          return {};
        });
        auto t = build(std::move(builder));
        (void)t.app->run();
        (void)t.app->run();
      },
      testing::KilledBySignal(SIGABRT), "the event loop of an app runs only once");
}

}  // namespace
}  // namespace pexo::fw
