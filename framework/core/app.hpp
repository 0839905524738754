// The built application: owns the manifest's parts, the backend and the event loop.
#pragma once

#include <functional>
#include <memory>

#include "framework/core/app_handle.hpp"
#include "framework/core/run_event.hpp"

namespace pexo::fw {

using RunHandler = std::function<void(const AppHandle& app, const RunEvent& event)>;

class App {
 public:
  explicit App(std::shared_ptr<detail::AppCore> core);
  App(App&&) noexcept = default;
  // Releases this application first, as the destructor does.
  App& operator=(App&& other) noexcept;
  App(const App&) = delete;
  App& operator=(const App&) = delete;
  // Waits for the task runtime's tasks and releases the registered state.
  ~App();

  [[nodiscard]] AppHandle handle() const { return AppHandle(core_); }

  // Runs the event loop on this thread (the one that built the application;
  // another is a fatal error, as is a second run). When the loop is ready: the
  // asset source's setup, then the setup hook (an error is fatal: "Failed to
  // setup app: error encountered during setup hook: " + text), then
  // RunEvent Ready. By default the loop ends with 0 when the last window has
  // closed, or with the code given to AppHandle::exit. Returns that code after
  // RunEvent Exit.
  int run(RunHandler handler = {});

 private:
  void release() noexcept;

  std::shared_ptr<detail::AppCore> core_;
};

}  // namespace pexo::fw
