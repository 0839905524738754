/*
 * Holds the shared inside of an application and its table of windows. The constructor only moves
 * the built parts into place; configure_backend then hands the backend callbacks that call back
 * into this core. A window's entry follows one path: reserve_window adds it not ready with a fresh
 * id, window_created marks it ready or drops it, and on_window_closed removes it and ends the
 * application when none is left. Lookups see only ready entries, and every access to the table
 * goes through windows_mutex_.
 */
#include "framework/core/app_core.hpp"

#include <algorithm>
#include <utility>

#include "framework/bridge/page_script.hpp"
#include "framework/core/asset_protocol.hpp"

namespace pexo::fw::detail {

AppCore::AppCore(Parts parts)
    : settings(std::move(parts.manifest.settings)),
      package(std::move(parts.manifest.package)),
      assets(std::move(parts.manifest.assets)),
      plugin_global_scripts(std::move(parts.manifest.plugin_global_scripts)),
      paths(std::move(parts.paths)),
      plugins(std::move(parts.plugins)),
      state(std::move(parts.state)),
      invoke_handler(std::move(parts.invoke_handler)),
      setup(std::move(parts.setup)),
      authority(std::move(parts.manifest.authority)),
      bridge_key(std::move(parts.bridge_key)),
      default_icon_(std::move(parts.manifest.default_window_icon)),
      backend(std::move(parts.backend)) {}

AppCore::~AppCore() {
  {
    std::lock_guard lock(windows_mutex_);
    // Set under the lock before the backend is torn down, so that close callbacks fired during
    // teardown return early instead of emitting events or quitting.
    destroying_ = true;
  }
  backend.reset();
}

void AppCore::configure_backend() {
  BackendConfig config;
  // The icon is moved out here, so it is handed to the backend once.
  config.default_icon = std::move(default_icon_);
  config.data_folder = paths.local_data;
  // The backend is our member and goes first, so `this` outlives its callbacks.
  config.serve_local = [this](std::string_view path) -> std::optional<AssetResponse> {
    if (!assets) return std::nullopt;
    return serve_asset(*assets, path);
  };
  config.window_closed = [this](WindowId id) { on_window_closed(id); };
  config.address_committed = [this](WindowId id, std::string_view url) {
    on_address_committed(id, url);
  };
  // The bridge script comes first, then each plug-in's script in plug-in order; a plug-in that
  // returns none adds nothing.
  config.page_scripts.push_back(bridge::page_script(bridge_key));
  for (const auto& plugin : plugins) {
    if (const auto script = plugin->page_script()) config.page_scripts.emplace_back(*script);
  }
  config.page_message = [this](PageMessage message) { on_page_message(std::move(message)); };
  config.bridge_key = std::string(bridge_key.text());
  config.menu_event = [this](std::string_view item_id) { on_menu_event(item_id); };
  backend->configure(std::move(config));
}

std::optional<AppCore::WindowEntry> AppCore::open_window(WindowId id) const {
  std::lock_guard lock(windows_mutex_);
  for (const auto& entry : windows_) {
    // A returned copy, so the caller holds no lock; an entry still being created is not found.
    if (entry.id == id && entry.ready) return entry;
  }
  return std::nullopt;
}

std::optional<AppCore::WindowEntry> AppCore::open_window(std::string_view label) const {
  std::lock_guard lock(windows_mutex_);
  for (const auto& entry : windows_) {
    if (entry.label == label && entry.ready) return entry;
  }
  return std::nullopt;
}

std::vector<std::string> AppCore::window_labels() const {
  std::lock_guard lock(windows_mutex_);
  std::vector<std::string> labels;
  for (const auto& entry : windows_) {
    if (entry.ready) labels.push_back(entry.label);
  }
  return labels;
}

std::optional<WindowId> AppCore::reserve_window(const WindowSettings& settings_of_window) {
  std::lock_guard lock(windows_mutex_);
  // Entries that are not ready yet count too: while "main" is still being created, a second
  // reserve_window for "main" gets none.
  for (const auto& entry : windows_) {
    if (entry.label == settings_of_window.label) return std::nullopt;
  }
  // The counter only grows, so the id of a closed window is not handed out again.
  const WindowId id = next_window_id_++;
  windows_.push_back(WindowEntry{id, settings_of_window.label, settings_of_window.url, false});
  return id;
}

void AppCore::window_created(WindowId id, bool succeeded) {
  std::lock_guard lock(windows_mutex_);
  const auto entry =
      std::ranges::find_if(windows_, [id](const WindowEntry& e) { return e.id == id; });
  // An id that is not in the table is ignored.
  if (entry == windows_.end()) return;
  if (succeeded) {
    entry->ready = true;
  } else {
    // A failed creation frees its label for a later reservation.
    windows_.erase(entry);
  }
}

void AppCore::on_window_closed(WindowId id) {
  std::string label;
  bool last = false;
  {
    std::lock_guard lock(windows_mutex_);
    if (destroying_) return;
    const auto entry =
        std::ranges::find_if(windows_, [id](const WindowEntry& e) { return e.id == id; });
    if (entry == windows_.end()) return;
    // The label is taken before the erase, and the lock is released before the events below, so a
    // run handler that reads labels or opens windows does not block on windows_mutex_.
    label = std::move(entry->label);
    windows_.erase(entry);
    // Entries still being created count, so a window under construction keeps the application
    // running.
    last = windows_.empty();
  }
  documents.forget(id);
  emit(run_event::WindowClosed{label});
  // The default handling: the application ends with its last window.
  if (last) backend->quit(0);
}

void AppCore::on_address_committed(WindowId id, std::string_view url) {
  {
    std::lock_guard lock(windows_mutex_);
    for (auto& entry : windows_) {
      // Matched by id whether or not the window is ready yet.
      if (entry.id == id) entry.url = std::string(url);
    }
  }
  documents.committed(id, url);
}

void AppCore::emit(const RunEvent& event) {
  // With no run handler set, nothing happens.
  if (run_handler) run_handler(AppHandle(shared_from_this()), event);
}

}  // namespace pexo::fw::detail
