// An application on the headless backend with the program's permission tables and the real
// plug-ins, driven like a page from a thread of its own.
#pragma once

#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/backends/headless/headless_backend.hpp"
#include "framework/core/builder.hpp"

namespace pexo::plugins_test {

inline constexpr std::string_view development = "http://localhost:3000/dashboard";
inline constexpr std::string_view identifier = "com.example.plugins-test";

// A temporary folder, removed with everything in it.
class TempFolder {
 public:
  TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder();
  [[nodiscard]] const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Points XDG_CONFIG_HOME, XDG_DATA_HOME and XDG_CACHE_HOME below `home` while
// it lives, so that the application's folders are the test's own.
class XdgHome {
 public:
  explicit XdgHome(const std::filesystem::path& home);
  XdgHome(const XdgHome&) = delete;
  XdgHome& operator=(const XdgHome&) = delete;
  ~XdgHome();

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

class PluginApp {
 public:
  // The four plug-ins of the program and the framework's built-in ones, plus
  // `extra` (test doubles added in their place). The main window opens on
  // `address` (its page commits there at once).
  explicit PluginApp(std::vector<std::unique_ptr<fw::Plugin>> extra = {},
                     std::string address = std::string(development));

  // Runs the loop; `drive` runs on a thread of its own, then the loop ends.
  void run(const std::function<void(fw::headless::HeadlessBackend& page)>& drive);

  [[nodiscard]] fw::AppHandle handle() const { return app_->handle(); }
  fw::headless::HeadlessBackend& backend() { return *backend_; }

 private:
  fw::headless::HeadlessBackend* backend_ = nullptr;
  std::string address_;
  std::optional<fw::App> app_;
};

// The page's call from the main window, awaited (at most 30 s).
[[nodiscard]] fw::headless::PageOutcome call(fw::headless::HeadlessBackend& page,
                                             std::string command, nlohmann::json args = {});
// Waits for an outcome (at most 30 s; none when it did not come).
[[nodiscard]] fw::headless::PageOutcome wait(std::future<fw::headless::PageOutcome> future);

[[nodiscard]] fw::PageAnswer resolved(const nlohmann::json& value);
[[nodiscard]] fw::PageAnswer rejected(std::string text);

}  // namespace pexo::plugins_test
