/*
 * Builder gathers plug-ins, type-keyed state, the dispatcher, the setup hook and the backend
 * through chained setters, then build() checks them and moves them into one AppCore. The checks
 * run in a fixed order, and the first failure is returned: missing backend, repeated plug-in name,
 * repeated state type, per-user folders from the manifest's identifier, then the bridge key.
 * BuildError turns the failed kind and its detail into readable or debug text.
 */
#include "framework/core/builder.hpp"

#include <unordered_map>
#include <utility>

#include "framework/core/app_core.hpp"

namespace pexo::fw {
namespace {

// Only '"' and '\' get a backslash, so a"b becomes "a\"b"; every other character, control
// characters included, passes unchanged.
std::string debug_quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

}  // namespace

std::string BuildError::message() const {
  switch (kind) {
    case Kind::NoBackend:
      return "no backend was given to the builder";
    case Kind::DuplicatePlugin:
      return "plug-in `" + detail + "` is added twice";
    case Kind::DuplicateState:
      return "state of type `" + detail + "` is managed twice";
    case Kind::Paths:
      return "the per-user folders cannot be named: " + detail;
    case Kind::BridgeKey:
      return "the bridge key cannot be drawn: " + detail;
  }
  // Reached only for a kind value outside the listed enumerators, which falls back to the bare
  // detail.
  return detail;
}

std::string BuildError::debug_text() const {
  switch (kind) {
    case Kind::NoBackend:
      return "NoBackend";
    case Kind::DuplicatePlugin:
      return "DuplicatePlugin(" + debug_quoted(detail) + ")";
    case Kind::DuplicateState:
      return "DuplicateState(" + debug_quoted(detail) + ")";
    case Kind::Paths:
      return "Paths(" + debug_quoted(detail) + ")";
    case Kind::BridgeKey:
      return "BridgeKey(" + debug_quoted(detail) + ")";
  }
  return debug_quoted(detail);
}

Builder& Builder::plugin(std::unique_ptr<Plugin> plugin) {
  plugins_.push_back(std::move(plugin));
  return *this;
}

Builder& Builder::manage_erased(std::type_index type, std::string type_name,
                                std::shared_ptr<void> value) {
  state_.push_back(ManagedState{type, std::move(type_name), std::move(value)});
  return *this;
}

Builder& Builder::invoke_handler(InvokeHandler handler) {
  invoke_handler_ = std::move(handler);
  return *this;
}

Builder& Builder::setup(SetupHook hook) {
  setup_ = std::move(hook);
  return *this;
}

Builder& Builder::backend(std::unique_ptr<Backend> backend) {
  backend_ = std::move(backend);
  return *this;
}

std::expected<App, BuildError> Builder::build(AppManifest manifest) {
  using Kind = BuildError::Kind;
  if (!backend_) return std::unexpected(BuildError{Kind::NoBackend, {}});

  std::vector<std::unique_ptr<Plugin>> plugins;
  for (auto& plugin : plugins_) {
    // A null plug-in is skipped rather than failing the build.
    if (!plugin) continue;
    // Each name is compared with every plug-in kept so far, so the second of two equal names fails
    // the build.
    for (const auto& known : plugins) {
      if (known->name() == plugin->name()) {
        return std::unexpected(BuildError{Kind::DuplicatePlugin, std::string(plugin->name())});
      }
    }
    plugins.push_back(std::move(plugin));
  }

  std::unordered_map<std::type_index, std::shared_ptr<void>> state;
  for (auto& managed : state_) {
    // emplace keeps the first value of a type; a second registration of that type makes the build
    // fail, named by that registration's typeid name.
    if (!state.emplace(managed.type, std::move(managed.value)).second) {
      return std::unexpected(BuildError{Kind::DuplicateState, managed.type_name});
    }
  }

  auto paths = app_paths(manifest.settings.identifier);
  if (!paths) return std::unexpected(BuildError{Kind::Paths, paths.error().message});

  auto key = bridge::BridgeKey::draw();
  if (!key) return std::unexpected(BuildError{Kind::BridgeKey, key.error()});

  detail::AppCore::Parts parts{
      std::move(manifest),        std::move(*paths), std::move(plugins),  std::move(state),
      std::move(invoke_handler_), std::move(setup_), std::move(backend_), std::move(*key)};
  // backend_ has been moved out, so a second build() call fails with NoBackend.
  plugins_.clear();
  state_.clear();
  auto core = std::make_shared<detail::AppCore>(std::move(parts));
  // The core is already owned by a shared_ptr here, which the core's own weak_from_this needs.
  core->configure_backend();
  return App(std::move(core));
}

}  // namespace pexo::fw
