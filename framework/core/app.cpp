#include "framework/core/app.hpp"

#include <utility>

#include "framework/core/app_core.hpp"
#include "framework/core/fatal.hpp"

namespace pexo::fw {

App::App(std::shared_ptr<detail::AppCore> core) : core_(std::move(core)) {}

App& App::operator=(App&& other) noexcept {
  if (this != &other) {
    release();
    core_ = std::move(other.core_);
  }
  return *this;
}

App::~App() {
  release();
}

void App::release() noexcept {
  if (!core_) return;
  core_->loop_ended = true;  // nothing posted from now on would ever run
  // Tasks may still be answering calls; they end on their own once the loop is
  // gone (their posts fail). State and plug-ins go now, so that a state object
  // holding an AppHandle does not keep the application alive.
  core_->tasks.shutdown();
  core_->state.clear();
  core_->plugins.clear();
  core_.reset();
}

int App::run(RunHandler handler) {
  if (!core_->on_main_thread()) fatal("the event loop must run on the thread that built the app");
  if (core_->has_run.exchange(true)) fatal("the event loop of an app runs only once");
  core_->run_handler = std::move(handler);
  const int code = core_->backend->run([this] {
    if (core_->assets) core_->assets->setup(*this);
    if (core_->setup) {
      auto result = core_->setup(handle());
      if (!result) {
        fatal("Failed to setup app: error encountered during setup hook: " + result.error());
      }
    }
    core_->emit(run_event::Ready{});
  });
  core_->loop_ended = true;
  core_->emit(run_event::Exit{code});
  return code;
}

}  // namespace pexo::fw
