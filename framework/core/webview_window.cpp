/*
 * Implements the window handle by routing each call through two helpers over the application core:
 * act for actions and ask for queries. Both first look the window up among the core's open
 * windows, so a closed window gets an error that names its label. create reserves the label in the
 * core, asks the backend for the window, and then reports the outcome to the core, in that order.
 * url reads the entry the core keeps for the window and does not go through the backend.
 */
#include "framework/core/webview_window.hpp"

#include <utility>

#include "framework/core/app_core.hpp"

namespace pexo::fw {
namespace {

Error closed_error(std::string_view label) {
  return Error{"window `" + std::string(label) + "` is closed"};
}

Error loop_ended_error() {
  return Error{"the event loop has ended"};
}

Error main_thread_error(std::string_view what) {
  return Error{std::string(what) + " must be called on the main thread"};
}

// An action: at once on the main thread; elsewhere handed to the loop, which
// drops it when the window has closed meanwhile.
template <typename Action>
std::expected<void, Error> act(const WebviewWindow& window, Action action) {
  const auto& core = window.app().core();
  // Off the main thread this check only gives an early error; the window may still close before
  // the posted task runs.
  if (!core->open_window(window.id())) return std::unexpected(closed_error(window.label()));
  // On the main thread the caller gets the backend's own result, including its error.
  if (core->on_main_thread()) return action(*core->backend, window.id());
  const bool posted =
      // Weak: a queued task must not keep the application (which owns the queue) alive.
      !core->loop_ended &&
      core->backend->post([weak = std::weak_ptr(core), id = window.id(), action]() mutable {
        const auto alive = weak.lock();
        // The action's result is dropped here: the caller was already told of success when the
        // task was posted.
        if (alive && alive->open_window(id)) (void)action(*alive->backend, id);
      });
  // Either the loop had already ended, so post was never called, or the backend refused the task.
  if (!posted) return std::unexpected(loop_ended_error());
  return {};
}

// A query: main thread only, since its answer cannot wait for the loop.
template <typename Query>
auto ask(const WebviewWindow& window, std::string_view what, Query query)
    -> decltype(query(std::declval<Backend&>(), WindowId{})) {
  const auto& core = window.app().core();
  // The thread is checked before the window, so an off-thread query on a closed window reports the
  // thread error.
  if (!core->on_main_thread()) return std::unexpected(main_thread_error(what));
  if (!core->open_window(window.id())) return std::unexpected(closed_error(window.label()));
  return query(*core->backend, window.id());
}

}  // namespace

std::expected<WebviewWindow, Error> WebviewWindow::create(const AppHandle& app,
                                                          WindowSettings settings) {
  const auto& core = app.core();
  if (!core->on_main_thread()) return std::unexpected(main_thread_error("creating a window"));
  if (core->loop_ended) return std::unexpected(loop_ended_error());
  if (settings.label.empty()) return std::unexpected(Error{"a window label must not be empty"});
  // The code treats an empty id as the label already being in use.
  const auto id = core->reserve_window(settings);
  if (!id) {
    return std::unexpected(Error{"a webview with label `" + settings.label + "` already exists"});
  }
  auto created = core->backend->create_window(*id, settings);
  // Called whether or not creation succeeded, and before the error is returned, so the core learns
  // the outcome of every reservation.
  core->window_created(*id, created.has_value());
  if (!created) return std::unexpected(std::move(created.error()));
  return WebviewWindow(app, *id, std::move(settings.label));
}

bool WebviewWindow::is_open() const {
  return app_.core()->open_window(id_).has_value();
}

std::expected<void, Error> WebviewWindow::set_title(std::string_view title) const {
  return act(*this, [text = std::string(title)](Backend& backend, WindowId id) {
    return backend.set_title(id, text);
  });
}

std::expected<void, Error> WebviewWindow::eval(std::string_view script) const {
  return act(*this, [text = std::string(script)](Backend& backend, WindowId id) {
    return backend.eval(id, text);
  });
}

std::expected<void, Error> WebviewWindow::open_devtools() const {
  return act(*this, [](Backend& backend, WindowId id) { return backend.open_devtools(id); });
}

std::expected<void, Error> WebviewWindow::close_devtools() const {
  return act(*this, [](Backend& backend, WindowId id) { return backend.close_devtools(id); });
}

std::expected<bool, Error> WebviewWindow::is_devtools_open() const {
  return ask(*this, "is_devtools_open",
             [](Backend& backend, WindowId id) { return backend.is_devtools_open(id); });
}

std::expected<void, Error> WebviewWindow::set_focus() const {
  return act(*this, [](Backend& backend, WindowId id) { return backend.focus(id); });
}

std::expected<void, Error> WebviewWindow::close() const {
  return act(*this, [](Backend& backend, WindowId id) { return backend.close(id); });
}

std::expected<LogicalSize, Error> WebviewWindow::inner_size() const {
  return ask(*this, "inner_size",
             [](Backend& backend, WindowId id) { return backend.inner_size(id); });
}

std::expected<std::string, Error> WebviewWindow::url() const {
  // Works from any thread; the entry is held here by value, so its url can be moved out.
  auto entry = app_.core()->open_window(id_);
  if (!entry) return std::unexpected(closed_error(label_));
  return std::move(entry->url);
}

}  // namespace pexo::fw
