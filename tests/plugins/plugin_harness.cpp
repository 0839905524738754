/*
 * Builds an application on the headless backend for plug-in tests and drives it from a second
 * thread while its event loop runs. TempFolder and XdgHome are scope guards: one makes and later
 * removes a fresh folder, the other points the three XDG variables into a given home and restores
 * them afterwards. PluginApp assembles the manifest, the program's four plug-ins minus any that
 * `extra` replaces by name, the extra ones and the built-in set. run() then commits the page
 * address, hands the backend to the caller's function and exits the loop. The free helpers make a
 * main-window call and wait for its outcome, or build page answers from JSON or text.
 */
#include "plugin_harness.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <random>
#include <thread>

#include "framework/core/webview_window.hpp"
#include "framework/plugins/builtin_plugins.hpp"
#include "framework/plugins/dialog_plugin.hpp"
#include "framework/plugins/fs_plugin.hpp"
#include "framework/plugins/opener_plugin.hpp"
#include "framework/plugins/shell_plugin.hpp"
#include "manifest/permissions/permission_tables.hpp"
#include "semver/semver.hpp"

namespace pexo::plugins_test {

TempFolder::TempFolder() {
  // mkdtemp rewrites the six X characters inside this buffer in place, so `pattern` names the
  // created folder afterwards.
  std::string pattern = (std::filesystem::temp_directory_path() / "pexo-plugins-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
  // canonical resolves links and relative parts, so the stored path is the folder's real location.
  path_ = std::filesystem::canonical(pattern);
}

TempFolder::~TempFolder() {
  // Removal errors are dropped into `ignored` so the destructor never throws.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

XdgHome::XdgHome(const std::filesystem::path& home) {
  const std::pair<const char*, const char*> folders[] = {
      {"XDG_CONFIG_HOME", "config"}, {"XDG_DATA_HOME", "data"}, {"XDG_CACHE_HOME", "cache"}};
  for (const auto& [name, folder] : folders) {
    // The old value, or nullopt when unset, is saved before the overwrite so the destructor can
    // tell a set variable from an absent one.
    const char* old = std::getenv(name);
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    ::setenv(name, (home / folder).c_str(), 1);
  }
}

// Each variable goes back to its saved value, or is removed when it had none.
XdgHome::~XdgHome() {
  for (const auto& [name, value] : saved_) {
    if (value) {
      ::setenv(name.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }
}

PluginApp::PluginApp(std::vector<std::unique_ptr<fw::Plugin>> extra, std::string address)
    : address_(std::move(address)) {
  fw::AppManifest manifest;
  manifest.settings.product_name = "Plugins Test";
  manifest.settings.identifier = std::string(identifier);
  manifest.settings.version = "2.3.4";
  manifest.package.name = "Plugins Test";
  manifest.package.version = *semver::parse("2.3.4");
  // The manifest gets the program's permission tables, so plug-in commands are checked against
  // them.
  manifest::fill_permission_authority(manifest.authority);

  auto backend = std::make_unique<fw::headless::HeadlessBackend>();
  // A raw pointer is kept before ownership moves into the builder; run() and backend() reach the
  // backend through it afterwards.
  backend_ = backend.get();
  fw::Builder builder;
  // Test doubles take the place of the plug-in of the same name.
  const auto replaced = [&](std::string_view name) {
    for (const auto& plugin : extra) {
      // Null entries in `extra` are skipped; a name match leaves the real plug-in of that name
      // out.
      if (plugin && plugin->name() == name) return true;
    }
    return false;
  };
  std::vector<std::unique_ptr<fw::Plugin>> plugins;
  plugins.push_back(std::make_unique<fw::plugins::ShellPlugin>());
  plugins.push_back(std::make_unique<fw::plugins::DialogPlugin>());
  plugins.push_back(std::make_unique<fw::plugins::FsPlugin>());
  plugins.push_back(std::make_unique<fw::plugins::OpenerPlugin>());
  for (auto& plugin : plugins) {
    if (!replaced(plugin->name())) builder.plugin(std::move(plugin));
  }
  // Extra plug-ins are added after the remaining real ones, and the built-in set after both.
  for (auto& plugin : extra) builder.plugin(std::move(plugin));
  fw::plugins::add_builtin_plugins(builder);
  builder
      .setup([](const fw::AppHandle& app) -> std::expected<void, std::string> {
        fw::WindowSettings settings;
        settings.label = "main";
        settings.url = "about:blank";
        auto window = fw::WebviewWindow::create(app, settings);
        if (!window) return std::unexpected(window.error().message);
        return {};
      })
      .backend(std::move(backend));
  auto app = builder.build(std::move(manifest));
  // On a failed build the test is marked failed but construction finishes with app_ empty, so
  // run() stops at its assertion.
  if (!app) {
    ADD_FAILURE() << app.error().message();
    return;
  }
  app_.emplace(std::move(*app));
}

void PluginApp::run(const std::function<void(fw::headless::HeadlessBackend& page)>& drive) {
  ASSERT_TRUE(app_);
  std::thread driver;
  // Every event except Ready is ignored, so the driver thread starts only once the loop is up.
  const int code = app_->run([&](const fw::AppHandle& app, const fw::RunEvent& event) {
    if (!std::holds_alternative<fw::run_event::Ready>(event)) return;
    // `app` is copied into the thread; `drive` is captured by reference, which is valid because
    // run() joins the thread before returning.
    driver = std::thread([this, app, &drive] {
      // The commit comes first, so `drive` finds the main window at address_ rather than
      // about:blank.
      backend_->simulate_commit("main", address_);
      drive(*backend_);
      // Exiting with 0 ends the loop and gives the exit code checked below.
      app.exit(0);
    });
  });
  // The thread is joinable only if Ready arrived; joining here keeps it from outliving `drive` and
  // this frame.
  if (driver.joinable()) driver.join();
  EXPECT_EQ(code, 0);
  EXPECT_EQ(backend_->misdelivered_answers(), 0);
}

fw::headless::PageOutcome wait(std::future<fw::headless::PageOutcome> future) {
  // The 30-second limit keeps a lost outcome from hanging the test; the empty outcome then fails
  // any comparison.
  if (future.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
    ADD_FAILURE() << "no outcome within 30 s";
    return std::nullopt;
  }
  return future.get();
}

fw::headless::PageOutcome call(fw::headless::HeadlessBackend& page, std::string command,
                               nlohmann::json args) {
  // The header's default `{}` is a JSON null; replacing it with an empty object means commands
  // receive an object.
  if (args.is_null()) args = nlohmann::json::object();
  return wait(page.simulate_call("main", std::move(command), std::move(args)));
}

fw::PageAnswer resolved(const nlohmann::json& value) {
  return fw::PageAnswer::resolved(value.dump());
}

fw::PageAnswer rejected(std::string text) {
  return fw::PageAnswer::rejected(std::move(text));
}

}  // namespace pexo::plugins_test
