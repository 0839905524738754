// Assembles the application: plug-ins, state, dispatcher, setup hook, backend, manifest.
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include "framework/backends/backend.hpp"
#include "framework/core/app.hpp"
#include "framework/core/app_manifest.hpp"
#include "framework/core/invoke.hpp"
#include "framework/core/plugin.hpp"

namespace pexo::fw {

// Called once on the main thread when the loop is ready; an error is fatal.
using SetupHook = std::function<std::expected<void, std::string>(const AppHandle& app)>;

struct BuildError {
  enum class Kind { NoBackend, DuplicatePlugin, DuplicateState, Paths, BridgeKey };
  Kind kind;
  // the plug-in's name, the state's type, the paths' error, the random source's error
  std::string detail;

  // e.g. "plug-in `dialog` is added twice"
  [[nodiscard]] std::string message() const;
  // e.g. DuplicatePlugin("dialog"), for fatal reports
  [[nodiscard]] std::string debug_text() const;
};

class Builder {
 public:
  Builder() = default;

  // Adds a plug-in; plug-ins keep the order in which they were added.
  Builder& plugin(std::unique_ptr<Plugin> plugin);

  // Registers state by its type, reached later through AppHandle::state<T>().
  template <typename T>
  Builder& manage(std::shared_ptr<T> value) {
    return manage_erased(std::type_index(typeid(T)), typeid(T).name(),
                         std::shared_ptr<void>(std::move(value)));
  }
  template <typename T>
  Builder& manage(T value) {
    return manage(std::make_shared<T>(std::move(value)));
  }

  // The program's dispatcher for granted calls that are no plug-in command.
  Builder& invoke_handler(InvokeHandler handler);
  Builder& setup(SetupHook hook);
  // The platform: gtk::make_backend() in the program, HeadlessBackend in tests. Required.
  Builder& backend(std::unique_ptr<Backend> backend);

  // Takes the manifest over and draws the bridge key. Fails without a backend,
  // for a plug-in name or a state type given twice, when the per-user folders
  // cannot be named, or when the system's random source fails.
  // Must be called on the thread that will run the loop.
  [[nodiscard]] std::expected<App, BuildError> build(AppManifest manifest);

 private:
  struct ManagedState {
    std::type_index type;
    std::string type_name;
    std::shared_ptr<void> value;
  };

  Builder& manage_erased(std::type_index type, std::string type_name, std::shared_ptr<void> value);

  std::vector<std::unique_ptr<Plugin>> plugins_;
  std::vector<ManagedState> state_;
  InvokeHandler invoke_handler_;
  SetupHook setup_;
  std::unique_ptr<Backend> backend_;
};

}  // namespace pexo::fw
