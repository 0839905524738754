// The application menu and its menu events, behind AppHandle.
#include <utility>

#include "framework/core/app_core.hpp"
#include "framework/core/app_handle.hpp"

namespace pexo::fw {

std::expected<std::optional<menu::Menu>, Error> AppHandle::set_menu(menu::Menu menu) const {
  if (!core_->on_main_thread()) {
    return std::unexpected(Error{"the application menu is set on the main thread only"});
  }
  if (auto shown = core_->backend->set_application_menu(menu); !shown) {
    return std::unexpected(shown.error());
  }
  return std::exchange(core_->application_menu, std::move(menu));
}

void AppHandle::on_menu_event(MenuEventListener listener) const {
  const std::lock_guard lock(core_->menu_mutex);
  core_->menu_listeners.push_back(std::move(listener));
}

namespace detail {

void AppCore::on_menu_event(std::string_view item_id) {
  std::vector<MenuEventListener> listeners;
  {
    // A copy: a listener may add another, which hears the next event.
    const std::lock_guard lock(menu_mutex);
    listeners = menu_listeners;
  }
  const AppHandle app(shared_from_this());
  const menu::MenuEvent event{std::string(item_id)};
  for (const auto& listener : listeners) listener(app, event);
}

}  // namespace detail
}  // namespace pexo::fw
