// The shared inside of an application, behind every AppHandle. Not for use outside the framework.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "framework/backends/backend.hpp"
#include "framework/bridge/bridge_key.hpp"
#include "framework/bridge/page_documents.hpp"
#include "framework/core/app.hpp"
#include "framework/core/app_manifest.hpp"
#include "framework/core/app_paths.hpp"
#include "framework/core/builder.hpp"
#include "framework/core/invoke.hpp"
#include "framework/core/plugin.hpp"
#include "framework/core/task_runtime.hpp"

namespace pexo::fw::detail {

class AppCore : public std::enable_shared_from_this<AppCore> {
 public:
  struct Parts {
    AppManifest manifest;
    AppPaths paths;
    std::vector<std::unique_ptr<Plugin>> plugins;
    std::unordered_map<std::type_index, std::shared_ptr<void>> state;
    InvokeHandler invoke_handler;
    SetupHook setup;
    std::unique_ptr<Backend> backend;
    bridge::BridgeKey bridge_key;
  };

  explicit AppCore(Parts parts);
  AppCore(const AppCore&) = delete;
  AppCore& operator=(const AppCore&) = delete;
  ~AppCore();

  // Wires the backend's callbacks to this core; once, right after construction.
  void configure_backend();

  [[nodiscard]] bool on_main_thread() const { return std::this_thread::get_id() == main_thread_; }

  struct WindowEntry {
    WindowId id = 0;
    std::string label;
    std::string url;
    bool ready = false;  // false while the backend is still creating it
  };
  [[nodiscard]] std::optional<WindowEntry> open_window(WindowId id) const;
  [[nodiscard]] std::optional<WindowEntry> open_window(std::string_view label) const;
  [[nodiscard]] std::vector<std::string> window_labels() const;
  // Reserves an id for a new window of this label; none when the label is taken.
  [[nodiscard]] std::optional<WindowId> reserve_window(const WindowSettings& settings);
  void window_created(WindowId id, bool succeeded);

  // Main thread: the backend reports the window gone.
  void on_window_closed(WindowId id);
  void on_address_committed(WindowId id, std::string_view url);
  // Main thread: a page script posted a message to the bridge
  // (bridge_dispatch.cpp).
  void on_page_message(PageMessage message);
  void emit(const RunEvent& event);
  // Main thread: an own item of the application menu was chosen (app_menu.cpp).
  void on_menu_event(std::string_view item_id);

  // Fixed after build.
  const std::thread::id main_thread_ = std::this_thread::get_id();
  ManifestSettings settings;
  PackageIdentity package;
  std::unique_ptr<AssetSource> assets;
  std::optional<std::vector<std::string>> plugin_global_scripts;
  AppPaths paths;
  std::vector<std::unique_ptr<Plugin>> plugins;
  std::unordered_map<std::type_index, std::shared_ptr<void>> state;
  InvokeHandler invoke_handler;
  SetupHook setup;

  std::mutex authority_mutex;
  acl::PermissionAuthority authority;

  // Drawn when the application is created; only the page script carries it.
  const bridge::BridgeKey bridge_key;
  // Main thread: the documents of each webview and their committed addresses.
  bridge::PageDocuments documents;

  TaskRuntime tasks;
  RunHandler run_handler;  // set by App::run, read on the main thread
  std::atomic<bool> has_run{false};
  std::atomic<bool> loop_ended{false};

  // The application menu (main thread) and the menu-event listeners (under menu_mutex).
  std::optional<menu::Menu> application_menu;
  std::mutex menu_mutex;
  std::vector<MenuEventListener> menu_listeners;

 private:
  std::optional<Image> default_icon_;
  mutable std::mutex windows_mutex_;
  std::vector<WindowEntry> windows_;  // in creation order
  WindowId next_window_id_ = 1;
  bool destroying_ = false;

  // The bridge's steps for one call whose message carried the key (bridge_dispatch.cpp).
  void dispatch_call(WindowId window, std::string document, std::string command,
                     nlohmann::json args, std::function<void(PageAnswer)> answer);
  // The reply channel of one call: answers reach the page on the main thread.
  [[nodiscard]] Reply page_reply(std::function<void(PageAnswer)> answer);

 public:
  // Last, so that it goes first: its callbacks may still reach the members above.
  std::unique_ptr<Backend> backend;
};

}  // namespace pexo::fw::detail
