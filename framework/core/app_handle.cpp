/*
 * Forwards each query and request of the handle to the shared core, so every copy of a handle sees
 * the same application.
 */
#include "framework/core/app_handle.hpp"

#include "framework/core/app_core.hpp"
#include "framework/core/webview_window.hpp"

namespace pexo::fw {

std::optional<WebviewWindow> AppHandle::webview_window(std::string_view label) const {
  // Only a ready window is returned; one still being created or already closed gives none.
  auto entry = core_->open_window(label);
  if (!entry) return std::nullopt;
  return WebviewWindow(*this, entry->id, std::move(entry->label));
}

std::vector<std::string> AppHandle::window_labels() const {
  return core_->window_labels();
}

void* AppHandle::find_state(std::type_index type) const {
  const auto found = core_->state.find(type);
  // The registry is fixed at build, so it is read without a lock; an unregistered type gives
  // nullptr.
  return found == core_->state.end() ? nullptr : found->second.get();
}

bool AppHandle::post(Task task) const {
  // Once the loop has ended the task never reaches the backend.
  if (core_->loop_ended) return false;
  return core_->backend->post(std::move(task));
}

bool AppHandle::on_main_thread() const {
  return core_->on_main_thread();
}

TaskRuntime& AppHandle::tasks() const {
  return core_->tasks;
}

const ManifestSettings& AppHandle::settings() const {
  return core_->settings;
}

const PackageIdentity& AppHandle::package() const {
  return core_->package;
}

AuthorityLock AppHandle::authority() const {
  // The mutex is locked here and stays locked until the returned AuthorityLock is destroyed.
  return AuthorityLock(std::unique_lock(core_->authority_mutex), core_->authority);
}

const AppPaths& AppHandle::paths() const {
  return core_->paths;
}

Plugin* AppHandle::plugin(std::string_view name) const {
  for (const auto& plugin : core_->plugins) {
    if (plugin->name() == name) return plugin.get();
  }
  return nullptr;
}

std::vector<std::string> AppHandle::plugin_names() const {
  std::vector<std::string> names;
  for (const auto& plugin : core_->plugins) names.emplace_back(plugin->name());
  return names;
}

void AppHandle::exit(int code) const {
  // Through the loop even on the main thread, so that the current callback
  // finishes first, as with a quit message.
  (void)core_->backend->post([weak = std::weak_ptr(core_), code] {
    if (const auto core = weak.lock()) core->backend->quit(code);
  });
}

}  // namespace pexo::fw
