// A cheap, copyable handle to the running application, usable from any thread.
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "framework/core/app_paths.hpp"
#include "framework/core/error.hpp"
#include "framework/core/fatal.hpp"
#include "framework/core/task.hpp"
#include "framework/menu/menu.hpp"

namespace pexo::fw {

namespace acl {
struct PermissionAuthority;
}
namespace detail {
class AppCore;
}

struct ManifestSettings;
struct PackageIdentity;
class Plugin;
class TaskRuntime;
class WebviewWindow;
class AppHandle;

// Receives every menu event of the application, on the main thread.
using MenuEventListener = std::function<void(const AppHandle& app, const menu::MenuEvent& event)>;

// Exclusive access to the permission authority; the lock is held while this lives.
class AuthorityLock {
 public:
  AuthorityLock(std::unique_lock<std::mutex> lock, acl::PermissionAuthority& authority)
      : lock_(std::move(lock)), authority_(&authority) {}
  acl::PermissionAuthority& operator*() const { return *authority_; }
  acl::PermissionAuthority* operator->() const { return authority_; }

 private:
  std::unique_lock<std::mutex> lock_;
  acl::PermissionAuthority* authority_;
};

class AppHandle {
 public:
  explicit AppHandle(std::shared_ptr<detail::AppCore> core) : core_(std::move(core)) {}

  // The open webview window with this label; none when there is none (never
  // one that has closed). Any thread.
  [[nodiscard]] std::optional<WebviewWindow> webview_window(std::string_view label) const;

  // The labels of the open windows, in creation order. Any thread.
  [[nodiscard]] std::vector<std::string> window_labels() const;

  // The state registered with Builder::manage for type T. Any thread; the
  // registry is fixed at build. A type never registered is a fatal error.
  template <typename T>
  [[nodiscard]] T& state(std::source_location where = std::source_location::current()) const {
    T* found = try_state<T>();
    if (found == nullptr) fatal(std::string("state not managed: ") + typeid(T).name(), where);
    return *found;
  }
  // The same, or nullptr when no state of type T is registered.
  template <typename T>
  [[nodiscard]] T* try_state() const {
    return static_cast<T*>(find_state(std::type_index(typeid(T))));
  }

  // Runs `task` on the main thread, after the work posted before it. Any
  // thread. Once the loop has ended the task is destroyed unrun: false.
  bool post(Task task) const;
  // True on the thread that runs the event loop.
  [[nodiscard]] bool on_main_thread() const;

  // The task runtime for work that may block (dialogs). Any thread.
  [[nodiscard]] TaskRuntime& tasks() const;

  // The manifest's settings and package identity, fixed for the application's life. Any thread.
  [[nodiscard]] const ManifestSettings& settings() const;
  [[nodiscard]] const PackageIdentity& package() const;
  // The permission authority, behind its one mutex. Run no command while holding it.
  [[nodiscard]] AuthorityLock authority() const;

  // The per-user folders named after the identifier. Any thread.
  [[nodiscard]] const AppPaths& paths() const;

  // The plug-in registered under `name`, or nullptr. Any thread.
  [[nodiscard]] Plugin* plugin(std::string_view name) const;
  // The registered plug-ins' names, in the order they were added.
  [[nodiscard]] std::vector<std::string> plugin_names() const;

  // Ends the event loop with `code` (through the main thread). Any thread.
  void exit(int code) const;

  // The application menu (app_menu.cpp): shown on every window, and on the
  // windows created later. Main thread only. Returns the menu it replaces
  // (none the first time), or the backend's error, the old menu staying.
  [[nodiscard]] std::expected<std::optional<menu::Menu>, Error> set_menu(menu::Menu menu) const;
  // Adds a listener for every menu event from now on. Any thread.
  void on_menu_event(MenuEventListener listener) const;

  [[nodiscard]] const std::shared_ptr<detail::AppCore>& core() const { return core_; }

 private:
  [[nodiscard]] void* find_state(std::type_index type) const;

  std::shared_ptr<detail::AppCore> core_;
};

}  // namespace pexo::fw
