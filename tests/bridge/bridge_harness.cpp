/*
 * Runs the program's real permission tables inside a headless app so bridge tests can drive
 * page-side calls. BridgeApp builds the app from the given invoke handler and plug-ins and opens
 * one blank window per label during setup. run starts the caller's page script on its own thread
 * once the app is ready, then exits the loop. RecordingPlugin logs every call it sees and answers
 * only its chosen commands. wait bounds each page outcome by a timeout.
 */
#include "bridge_harness.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "framework/core/webview_window.hpp"
#include "manifest/permissions/permission_tables.hpp"

namespace pexo::bridge_test {

bool RecordingPlugin::handle(fw::PluginCall& call) {
  // Every call is recorded, including those the plug-in does not answer, with the grant count and
  // webview label seen by the bridge.
  seen.push_back(
      {call.command, call.invoke.command, call.grants.size(), call.invoke.webview.label()});
  if (std::ranges::find(handled_, call.command) == handled_.end()) return false;
  // The reply joins plug-in name and command, so a plug-in "files" answering "read" resolves
  // "files|read".
  call.invoke.reply.resolve(name_ + "|" + call.command);
  return true;
}

BridgeApp::BridgeApp(fw::InvokeHandler handler, std::vector<std::unique_ptr<fw::Plugin>> plugins,
                     std::vector<std::string> labels) {
  fw::AppManifest manifest;
  manifest.settings.product_name = "Bridge Test";
  manifest.settings.identifier = "com.example.bridge-test";
  manifest::fill_permission_authority(manifest.authority);

  auto backend = std::make_unique<fw::headless::HeadlessBackend>();
  // The raw pointer is taken before ownership moves into the builder, so run can reach the backend
  // later.
  backend_ = backend.get();
  fw::Builder builder;
  for (auto& plugin : plugins) builder.plugin(std::move(plugin));
  builder.invoke_handler(std::move(handler))
      .setup([labels](const fw::AppHandle& app) -> std::expected<void, std::string> {
        for (const auto& label : labels) {
          fw::WindowSettings settings;
          settings.label = label;
          settings.url = "about:blank";
          auto window = fw::WebviewWindow::create(app, settings);
          // A window that cannot be created fails setup, which makes build fail below.
          if (!window) return std::unexpected(window.error().message);
        }
        return {};
      })
      .backend(std::move(backend));
  auto app = builder.build(std::move(manifest));
  if (!app) {
    ADD_FAILURE() << app.error().message();
    // app_ stays empty, so a later run stops at its ASSERT.
    return;
  }
  app_.emplace(std::move(*app));
}

void BridgeApp::run(const std::function<void(fw::headless::HeadlessBackend& page)>& drive) {
  ASSERT_TRUE(app_);
  std::thread driver;
  const int code = app_->run([&](const fw::AppHandle& app, const fw::RunEvent& event) {
    if (!std::holds_alternative<fw::run_event::Ready>(event)) return;
    // The script runs off the event-loop thread so that its blocking waits on page outcomes do not
    // stall the loop delivering them. Capturing drive by reference works because run does not
    // return before the join.
    driver = std::thread([this, app, &drive] {
      drive(*backend_);
      app.exit(0);
    });
  });
  // The thread exists only if Ready arrived; joining after run returns ensures the script has
  // finished.
  if (driver.joinable()) driver.join();
  EXPECT_EQ(code, 0);
  // Checks that every answer the backend delivered reached the page that asked for it.
  EXPECT_EQ(backend_->misdelivered_answers(), 0);
}

fw::headless::PageOutcome wait(std::future<fw::headless::PageOutcome> future) {
  // A call that never settles records a failure and returns an empty outcome instead of hanging
  // the test.
  if (future.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
    ADD_FAILURE() << "no outcome within 30 s";
    return std::nullopt;
  }
  return future.get();
}

fw::PageAnswer resolved(std::string json_text) {
  return fw::PageAnswer::resolved(std::move(json_text));
}

fw::PageAnswer rejected(std::string text) {
  return fw::PageAnswer::rejected(std::move(text));
}

}  // namespace pexo::bridge_test
