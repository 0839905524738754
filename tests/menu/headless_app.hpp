// An application on the headless backend for the menu's tests: a recording opener and a
// setup hook that opens the main window and then runs the test's own steps.
#pragma once

#include <gtest/gtest.h>

#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "framework/backends/headless/headless_backend.hpp"
#include "framework/core/builder.hpp"
#include "framework/core/webview_window.hpp"
#include "framework/plugins/opener_plugin.hpp"

namespace pexo::menu_testing {

class HeadlessApp : public ::testing::Test {
 protected:
  // Builds the application, runs `setup` in its setup hook after the window
  // "main" exists, and runs the loop; the application is kept for inspection.
  int run(std::function<void(const fw::AppHandle&)> setup) {
    app_.reset();
    {
      const std::lock_guard lock(mutex_);
      opened_.clear();
    }
    auto owned = std::make_unique<fw::headless::HeadlessBackend>();
    backend = owned.get();
    fw::Builder builder;
    builder.backend(std::move(owned));
    builder.plugin(std::make_unique<fw::plugins::OpenerPlugin>(
        [this](std::string_view url) -> std::expected<void, fw::Error> {
          const std::lock_guard lock(mutex_);
          opened_.emplace_back(url);
          if (refuse_opening) return std::unexpected(fw::Error{"no handler"});
          return {};
        }));
    builder.setup(
        [setup = std::move(setup)](const fw::AppHandle& app) -> std::expected<void, std::string> {
          fw::WindowSettings settings;
          settings.label = "main";
          settings.url = "http://localhost:3000/dashboard";
          auto window = fw::WebviewWindow::create(app, settings);
          if (!window) return std::unexpected(window.error().message);
          setup(app);
          return {};
        });
    fw::AppManifest manifest;
    manifest.settings.product_name = "Test";
    manifest.settings.identifier = "com.example.menu-test";
    auto app = builder.build(std::move(manifest));
    if (!app) {
      ADD_FAILURE() << app.error().message();
      return -1;
    }
    app_.emplace(std::move(*app));
    return app_->run();
  }

  [[nodiscard]] std::vector<std::string> opened() const {
    const std::lock_guard lock(mutex_);
    return opened_;
  }

  fw::headless::HeadlessBackend* backend = nullptr;
  bool refuse_opening = false;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> opened_;
  std::optional<fw::App> app_;
};

}  // namespace pexo::menu_testing
