// The "dialog" plug-in: native file and message dialogs, for native code and for the page.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/app_handle.hpp"
#include "framework/core/error.hpp"
#include "framework/core/plugin.hpp"
#include "framework/plugins/dialog_request.hpp"

namespace pexo::fw::plugins {

struct DialogOptions {
  std::string suggested_name;               // save: the name box's text, exactly
  std::vector<dialog::FileFilter> filters;  // pick: none shows every file
};

// Blocking operations for a worker thread (a task of the task runtime): the
// dialog is shown from the main thread and the caller waits until the user
// closes it; other dialogs and the windows go on working meanwhile. Called on
// the main thread they refuse with an Error instead, since waiting there would
// stop the loop that has to show the dialog. An Error also comes when the
// platform shows no dialogs, or when the loop has ended (or ends while the
// dialog is open).

// Save one file: the chosen path or file address, none when cancelled.
[[nodiscard]] std::expected<std::optional<dialog::FileChoice>, Error> save_file(
    const AppHandle& app, const DialogOptions& options);
// Pick one existing file: the chosen path or file address, none when cancelled.
[[nodiscard]] std::expected<std::optional<dialog::FileChoice>, Error> pick_file(
    const AppHandle& app, const DialogOptions& options);
// A message with these buttons: the button pressed.
[[nodiscard]] std::expected<dialog::MessageAnswer, Error> message(
    const AppHandle& app, std::string text,
    dialog::MessageButtons buttons = dialog::MessageButtons::ok, std::string title = {});

// The error the blocking operations give on the main thread.
inline constexpr std::string_view main_thread_dialog_error =
    "a dialog cannot be awaited on the main thread: the loop that shows it would stop";

// Registered under "dialog". Page commands: "message", "open", "save"
// (docs/plugins.md). Its page script makes the page's alert() and confirm()
// show message dialogs.
class DialogPlugin final : public Plugin {
 public:
  static constexpr std::string_view plugin_name = "dialog";
  [[nodiscard]] std::string_view name() const override { return plugin_name; }
  [[nodiscard]] std::optional<std::string_view> page_script() const override;
  bool handle(PluginCall& call) override;
};

}  // namespace pexo::fw::plugins
