// The "opener" plug-in: opening an address or a path with the system's default handler.
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "framework/core/error.hpp"
#include "framework/core/plugin.hpp"
#include "framework/plugins/url_scope.hpp"

namespace pexo::fw::plugins {

// Hands an address to a handler; fails with the handler's own text.
using UrlLauncher = std::function<std::expected<void, Error>(std::string_view url)>;
// Shows a file or folder (an absolute path) in the file manager.
using ItemRevealer = std::function<std::expected<void, Error>(const std::string& path)>;

// The system's default handler for the address's scheme, through GIO; never a
// shell command line. Any thread.
[[nodiscard]] std::expected<void, Error> launch_default_for_url(std::string_view url);

// The file manager's org.freedesktop.FileManager1 ShowItems on the session
// bus, which selects the item in its folder; where no file manager answers,
// the folder that holds the item opened with its default handler. Any
// thread; blocks for the bus call (at most a few seconds).
[[nodiscard]] std::expected<void, Error> reveal_with_file_manager(const std::string& path);

// Registered under "opener". Page commands (docs/plugins.md): "open_url"
// ({"url"}, only for addresses that the "opener" scope admits, with the
// default handler; naming a program with "with" is refused) and
// "reveal_item_in_dir" ({"path"}). Its page script sends the links the user
// opens elsewhere to "open_url".
class OpenerPlugin final : public Plugin {
 public:
  static constexpr std::string_view plugin_name = "opener";

  OpenerPlugin() : OpenerPlugin(&launch_default_for_url) {}
  // Tests hand in doubles that record instead of opening.
  explicit OpenerPlugin(UrlLauncher launch, ItemRevealer reveal = &reveal_with_file_manager)
      : launch_(std::move(launch)), reveal_(std::move(reveal)) {}

  [[nodiscard]] std::string_view name() const override { return plugin_name; }
  [[nodiscard]] std::optional<std::string_view> page_script() const override;
  bool handle(PluginCall& call) override;

  // Opens `url` as it stands with the system's default handler, no program
  // named and no scope applied: for the program's own native code.
  [[nodiscard]] std::expected<void, Error> open_url(std::string_view url) const {
    return launch_(url);
  }

 private:
  bool handle_open_url(PluginCall& call);
  bool handle_reveal(PluginCall& call);

  UrlLauncher launch_;
  ItemRevealer reveal_;
  std::shared_ptr<const UrlScope> scope_;  // converted on first use (main thread)
};

}  // namespace pexo::fw::plugins
