/*
 * Routes each page command to its handler by name through commands_table. Entries marked as tasks
 * move the call to a worker of the task runtime, because their dialogs block. The rest run at once
 * on the main thread. Each handler checks its argument and gets what it needs from the app: the
 * pending file state, the main window, the opener plugin or the native dialogs. It then calls the
 * matching function in pexo::commands and answers through call.reply.
 */
#include "src/lib/invoke_handler.hpp"

#include <expected>
#include <string>
#include <string_view>
#include <utility>

#include "framework/core/task_runtime.hpp"
#include "framework/plugins/opener_plugin.hpp"
#include "src/lib/app_base_url.hpp"
#include "src/lib/commands/command_args.hpp"
#include "src/lib/commands/local_file.hpp"
#include "src/lib/commands/local_file_json.hpp"
#include "src/lib/commands/open_external.hpp"
#include "src/lib/commands/open_file.hpp"
#include "src/lib/commands/save_file.hpp"
#include "src/lib/commands/session_cookie.hpp"
#include "src/lib/commands/window_title.hpp"
#include "src/lib/diagnostic_log.hpp"
#include "src/lib/main_window.hpp"
#include "src/lib/native_dialogs.hpp"
#include "src/lib/pending_file.hpp"

namespace pexo::shell {
namespace {

constexpr std::string_view window_missing = "window_missing";

// --- on the main thread ---

void take_pending_file(fw::Invoke& call) {
  auto path = call.webview.app().state<PendingFile>().take();
  // The page gets the path as a string, or null when take() gives none.
  call.reply.resolve(path ? nlohmann::json(std::move(*path)) : nlohmann::json(nullptr));
}

void read_local_file(fw::Invoke& call) {
  const auto path = commands::string_arg(call.args, "read_local_file", "path");
  if (!path) {
    call.reply.reject(path.error());
    return;
  }
  // The path is logged before the read; log_diagnostic escapes it, so a path from the page stays
  // on one line.
  log_diagnostic("[pexo] read_local_file: " + std::string(*path));
  commands::reply_file_record(commands::read_file_record(std::string(*path)), call.reply);
}

void set_window_title(fw::Invoke& call) {
  const auto title = commands::string_arg(call.args, "set_window_title", "title");
  if (!title) {
    call.reply.reject(title.error());
    return;
  }
  const auto window = main_window(call.webview.app());
  if (!window) {
    call.reply.reject(std::string(window_missing));
    return;
  }
  // window_title_for trims the text and adds the product name before it is set; a failure from the
  // window answers its message as the rejection.
  const auto set = window->set_title(commands::window_title_for(*title));
  if (!set) {
    call.reply.reject(set.error().message);
    return;
  }
  call.reply.resolve(nullptr);
}

void open_external(fw::Invoke& call) {
  const auto url = commands::string_arg(call.args, "open_external", "url");
  if (!url) {
    call.reply.reject(url.error());
    return;
  }
  // Start-up always registers the opener; its absence is answered, not assumed.
  const auto* opener = dynamic_cast<const fw::plugins::OpenerPlugin*>(
      call.webview.app().plugin(fw::plugins::OpenerPlugin::plugin_name));
  // The lambda captures only the plugin pointer, so a missing opener becomes an error text rather
  // than a null dereference.
  const commands::UrlOpener open =
      [opener](std::string_view address) -> std::expected<void, std::string> {
    if (opener == nullptr) return std::unexpected(std::string("plugin opener not found"));
    auto opened = opener->open_url(address);
    if (!opened) return std::unexpected(std::move(opened.error().message));
    return {};
  };
  call.reply.send(commands::open_external(*url, open, log_diagnostic));
}

// The token is a credential: it goes into the script and nowhere else.
void set_session_cookie(fw::Invoke& call) {
  const auto token = commands::string_arg(call.args, "set_session_cookie", "token");
  if (!token) {
    call.reply.reject(token.error());
    return;
  }
  const auto window = main_window(call.webview.app());
  if (!window) {
    call.reply.reject(std::string(window_missing));
    return;
  }
  // A token with a line break gives no script: the call resolves null, nothing is run, no cookie
  // is stored and the page stays.
  const auto script = commands::session_cookie_script(*token, app_base_url());
  if (!script) {
    call.reply.resolve(nullptr);
    return;
  }
  // Only a script that was built is run, and the token appears in nothing else, not even the log.
  const auto ran = window->eval(*script);
  if (!ran) {
    call.reply.reject(ran.error().message);
    return;
  }
  call.reply.resolve(nullptr);
}

// --- on a worker of the task runtime ---

void save_local_file(fw::Invoke& call) {
  NativeDialogs dialogs(call.webview.app());
  auto result = commands::save_local_file(call.args, dialogs.save_dialog(), log_diagnostic);
  // A failure reported by the native dialogs takes precedence over the command's own result.
  if (dialogs.failure()) result = std::unexpected(*dialogs.failure());
  call.reply.send(std::move(result));
}

void open_local_file(fw::Invoke& call) {
  NativeDialogs dialogs(call.webview.app());
  auto outcome = commands::open_local_file(call.args, dialogs.open_dialog(), log_diagnostic);
  // As with saving, a dialog failure overrides the command's outcome before it is answered.
  if (dialogs.failure()) outcome = std::unexpected(*dialogs.failure());
  commands::reply_open_outcome(std::move(outcome), call.reply);
}

// Moves the whole call into a task and lets it go. Should the runtime refuse
// the task (the program is ending), the call's channel, destroyed unanswered,
// rejects the call.
void spawn_task(fw::Invoke& call, void (*command)(fw::Invoke&)) {
  // The app handle is taken before call is moved into the lambda, because call cannot be used
  // after the move.
  const fw::AppHandle app = call.webview.app();
  (void)app.tasks().spawn([call = std::move(call), command]() mutable { command(call); });
}

// One row per command: the name the page sends, its handler, and whether it runs as a task.
struct Command {
  std::string_view name;
  void (*run)(fw::Invoke&);
  bool task;
};

// Only the two dialog commands run as tasks; the others answer on the main thread.
constexpr Command commands_table[] = {
    {"save_local_file", save_local_file, true},        {"open_local_file", open_local_file, true},
    {"take_pending_file", take_pending_file, false},   {"read_local_file", read_local_file, false},
    {"set_window_title", set_window_title, false},     {"open_external", open_external, false},
    {"set_session_cookie", set_session_cookie, false},
};

}  // namespace

// Returns true once a name matches, after the handler has been started or run; false means no
// command here has that name, and the call is left unanswered.
bool invoke_handler(fw::Invoke& call) {
  for (const Command& command : commands_table) {
    // Names are compared exactly, and the first match wins.
    if (call.command != command.name) continue;
    if (command.task) {
      spawn_task(call, command.run);
    } else {
      command.run(call);
    }
    return true;
  }
  return false;
}

}  // namespace pexo::shell
