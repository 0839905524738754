/*
 * Shows native file and message dialogs for two kinds of caller. Native callers on a worker thread
 * go through show_and_wait. It posts the show step to the main thread and blocks on a WaitState
 * shared with the dialog's callback until one of three things happens: an answer arrives, the
 * backend refuses, or the last copy of the callback is destroyed without being called. Page
 * commands are routed by DialogPlugin::handle. They check the JSON arguments in order, reject on
 * the first bad one, then call the backend directly with a callback that answers the page's Reply
 * when the dialog closes.
 */
#include "framework/plugins/dialog_plugin.hpp"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <utility>

#include "framework/core/app_core.hpp"
#include "framework/plugins/plugin_args.hpp"
#include "framework/plugins/plugin_scripts.hpp"

namespace pexo::fw::plugins {
namespace {

constexpr std::string_view loop_ended_error = "the event loop has ended; no dialog can be shown";

// What a waiting worker learns: the answer, the platform's refusal, or that
// the dialog went without answering (the loop ended).
template <typename Answer>
struct WaitState {
  std::mutex mutex;
  std::condition_variable changed;
  std::optional<Answer> answer;
  std::optional<Error> error;
  // True when finish ran with neither an answer nor an error, which is how the Notifier reports a
  // callback that was dropped.
  bool gone = false;

  void finish(std::optional<Answer> value, std::optional<Error> failure) {
    {
      const std::lock_guard lock(mutex);
      // Only the first finish counts. When the Notifier's destructor runs after done has already
      // delivered the answer, this return makes it a no-op.
      if (answer || error || gone) return;
      answer = std::move(value);
      error = std::move(failure);
      gone = !answer && !error;
    }
    // The notification is sent after the lock is released, so the woken waiter does not block at
    // once on the mutex.
    changed.notify_all();
  }
};

// Held by every copy of a dialog's callback: when the last copy goes
// uncalled (the loop ended, the task was dropped), the waiter is told.
template <typename Answer>
struct Notifier {
  std::shared_ptr<WaitState<Answer>> state;
  explicit Notifier(std::shared_ptr<WaitState<Answer>> s) : state(std::move(s)) {}
  // Copying is deleted because the Notifier is shared through shared_ptr. Its destructor therefore
  // runs exactly once, when the last holder lets go.
  Notifier(const Notifier&) = delete;
  Notifier& operator=(const Notifier&) = delete;
  ~Notifier() { state->finish(std::nullopt, std::nullopt); }
};

// Posts `show(done)` to the main thread and waits for `done` or a failure.
template <typename Answer, typename Show>
std::expected<Answer, Error> show_and_wait(const AppHandle& app, Show show) {
  // The waiter is refused before anything is posted, because blocking the main thread would keep
  // the dialog from ever being shown.
  if (app.on_main_thread()) return std::unexpected(Error{std::string(main_thread_dialog_error)});
  auto state = std::make_shared<WaitState<Answer>>();
  {
    // This block bounds the local reference to the notifier. After the closing brace only the
    // posted task and the done callbacks hold it. If the loop drops the task, the Notifier is
    // destroyed and the wait below ends with gone. Without the block, this reference would keep it
    // alive and the wait could never end.
    auto notifier = std::make_shared<Notifier<Answer>>(state);
    const auto core = app.core();
    const bool posted = app.post([core, notifier, show = std::move(show)]() mutable {
      // Each copy of done holds the notifier. As long as the backend keeps the callback, the
      // waiter is not told gone.
      auto done = [notifier](Answer answer) { notifier->state->finish(std::move(answer), {}); };
      auto shown = show(*core->backend, std::move(done));
      // A backend refusal is stored as the error and wakes the waiter.
      if (!shown) notifier->state->finish(std::nullopt, std::move(shown.error()));
    });
    // The task was not accepted, so nothing will answer. The notifier is released as this block
    // ends.
    if (!posted) return std::unexpected(Error{std::string(loop_ended_error)});
  }
  std::unique_lock lock(state->mutex);
  // The predicate covers spurious wakeups, and also a finish that ran before this wait began.
  state->changed.wait(lock, [&] { return state->answer || state->error || state->gone; });
  if (state->answer) return std::move(*state->answer);
  if (state->error) return std::unexpected(std::move(*state->error));
  // Reached only through gone: the callback was destroyed without giving an answer.
  return std::unexpected(Error{std::string(loop_ended_error)});
}

std::expected<std::optional<dialog::FileChoice>, Error> file_dialog(
    const AppHandle& app, dialog::FileDialogOptions options) {
  return show_and_wait<std::optional<dialog::FileChoice>>(
      app, [options = std::move(options)](Backend& backend, auto done) mutable {
        return backend.show_file_dialog(std::move(options), std::move(done));
      });
}

// --- page commands ---

std::expected<dialog::MessageButtons, ArgError> read_buttons(const nlohmann::json& args,
                                                             std::string_view command) {
  auto text = optional_string(args, command, "buttons");
  if (!text) return std::unexpected(text.error());
  // If "buttons" is absent, the dialog shows a single ok button.
  if (!*text) return dialog::MessageButtons::ok;
  static constexpr std::pair<std::string_view, dialog::MessageButtons> names[] = {
      {"Ok", dialog::MessageButtons::ok},
      {"OkCancel", dialog::MessageButtons::ok_cancel},
      {"YesNo", dialog::MessageButtons::yes_no},
      {"YesNoCancel", dialog::MessageButtons::yes_no_cancel},
  };
  for (const auto& [name, buttons] : names) {
    // Names must match exactly, including case, so "okcancel" is rejected.
    if (**text == name) return buttons;
  }
  return std::unexpected(invalid_arg(
      command, "buttons",
      "unknown variant \"" + **text + "\", expected one of Ok, OkCancel, YesNo, YesNoCancel"));
}

std::expected<dialog::MessageKind, ArgError> read_kind(const nlohmann::json& args,
                                                       std::string_view command) {
  auto text = optional_string(args, command, "kind");
  if (!text) return std::unexpected(text.error());
  // If "kind" is absent, it counts the same as "info".
  if (!*text || **text == "info") return dialog::MessageKind::info;
  if (**text == "warning") return dialog::MessageKind::warning;
  if (**text == "error") return dialog::MessageKind::error;
  return std::unexpected(invalid_arg(
      command, "kind", "unknown variant \"" + **text + "\", expected one of info, warning, error"));
}

std::expected<std::vector<dialog::FileFilter>, ArgError> read_filters(const nlohmann::json& args,
                                                                      std::string_view command) {
  std::vector<dialog::FileFilter> filters;
  const nlohmann::json* list = optional_value(args, "filters");
  // If "filters" is absent, the list is empty, which shows every file.
  if (list == nullptr) return filters;
  if (!list->is_array()) {
    return std::unexpected(invalid_arg(command, "filters", wrong_type(*list, "a sequence")));
  }
  for (const auto& entry : *list) {
    auto name = required_string(entry, command, "name");
    // An error in a filter's name is reported under the "filters" argument, not as a top-level
    // "name".
    if (!name) return std::unexpected(invalid_arg(command, "filters", name.error()));
    const nlohmann::json* extensions = optional_value(entry, "extensions");
    // A filter without an "extensions" array is refused; for example, {"name":"Docs"} alone is
    // rejected.
    if (extensions == nullptr || !extensions->is_array()) {
      return std::unexpected(invalid_arg(
          command, "filters", "each filter needs \"extensions\", a sequence of strings"));
    }
    dialog::FileFilter filter{std::move(*name), {}};
    for (const auto& extension : *extensions) {
      if (!extension.is_string()) {
        return std::unexpected(invalid_arg(command, "filters", wrong_type(extension, "a string")));
      }
      filter.extensions.push_back(extension.get<std::string>());
    }
    filters.push_back(std::move(filter));
  }
  return filters;
}

// Answers the call with `text` and reports it handled.
bool reject(PluginCall& call, std::string text) {
  // A rejection still returns true, because the call has been answered.
  call.invoke.reply.reject(std::move(text));
  return true;
}

nlohmann::json choice_json(const std::optional<dialog::FileChoice>& choice) {
  // A cancel becomes JSON null. For a choice only the text reaches the page, and its form is
  // dropped.
  if (!choice) return nullptr;
  return nlohmann::json(choice->text);
}

// Shows the dialog from the main thread; `call` is answered when it closes.
bool show_file_for_page(PluginCall& call, dialog::FileDialogOptions options) {
  auto& backend = *call.invoke.webview.app().core()->backend;
  // The reply is moved out of the call into shared ownership so that the callback, which runs when
  // the dialog closes, can answer it. call.invoke.reply must not be used after this point.
  auto reply = std::make_shared<Reply>(std::move(call.invoke.reply));
  auto shown = backend.show_file_dialog(
      std::move(options), [reply](std::optional<dialog::FileChoice> choice) {
        // The path text may hold bytes that are not UTF-8; the page gets
        // them replaced, as JSON cannot carry them.
        reply->resolve_json_text(
            choice_json(choice).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
      });
  // If the backend refuses to show the dialog, the page gets the platform's message at once.
  if (!shown) reply->reject(shown.error().message);
  return true;
}

bool handle_message(PluginCall& call) {
  const auto& args = call.invoke.args;
  // Arguments are checked in this order: message, title, kind, buttons. The first one that fails
  // decides the rejection.
  auto text = required_string(args, call.command, "message");
  if (!text) return reject(call, text.error());
  auto title = optional_string(args, call.command, "title");
  if (!title) return reject(call, title.error());
  auto kind = read_kind(args, call.command);
  if (!kind) return reject(call, kind.error());
  auto buttons = read_buttons(args, call.command);
  if (!buttons) return reject(call, buttons.error());

  // A missing title becomes empty, which leaves the title to the system. The calling window is the
  // parent, so the dialog stays above it.
  dialog::MessageDialogOptions options{std::move(*text), title->value_or(""), *kind, *buttons,
                                       call.invoke.webview.id()};
  auto& backend = *call.invoke.webview.app().core()->backend;
  auto reply = std::make_shared<Reply>(std::move(call.invoke.reply));
  auto shown =
      backend.show_message_dialog(std::move(options), [reply](dialog::MessageAnswer answer) {
        // The page receives the button's name, such as "Yes", as a string.
        reply->resolve(std::string(dialog::answer_name(answer)));
      });
  if (!shown) reply->reject(shown.error().message);
  return true;
}

bool handle_open(PluginCall& call) {
  auto filters = read_filters(call.invoke.args, call.command);
  if (!filters) return reject(call, filters.error());
  return show_file_for_page(
      call,
      dialog::FileDialogOptions{dialog::FileDialogOptions::Kind::open, {}, std::move(*filters)});
}

bool handle_save(PluginCall& call) {
  auto name = optional_string(call.invoke.args, call.command, "suggestedName");
  if (!name) return reject(call, name.error());
  return show_file_for_page(
      call,
      dialog::FileDialogOptions{dialog::FileDialogOptions::Kind::save, name->value_or(""), {}});
}

}  // namespace

std::expected<std::optional<dialog::FileChoice>, Error> save_file(const AppHandle& app,
                                                                  const DialogOptions& options) {
  // For a save, the filters in the options are ignored.
  return file_dialog(app, dialog::FileDialogOptions{
                              dialog::FileDialogOptions::Kind::save, options.suggested_name, {}});
}

std::expected<std::optional<dialog::FileChoice>, Error> pick_file(const AppHandle& app,
                                                                  const DialogOptions& options) {
  // For a pick, suggested_name is ignored.
  return file_dialog(
      app, dialog::FileDialogOptions{dialog::FileDialogOptions::Kind::open, {}, options.filters});
}

std::expected<dialog::MessageAnswer, Error> message(const AppHandle& app, std::string text,
                                                    dialog::MessageButtons buttons,
                                                    std::string title) {
  // A native message is always of the info kind and has no parent window.
  dialog::MessageDialogOptions options{std::move(text), std::move(title), dialog::MessageKind::info,
                                       buttons, std::nullopt};
  return show_and_wait<dialog::MessageAnswer>(
      app, [options = std::move(options)](Backend& backend, auto done) mutable {
        return backend.show_message_dialog(std::move(options), std::move(done));
      });
}

std::optional<std::string_view> DialogPlugin::page_script() const {
  return scripts::dialog_script;
}

bool DialogPlugin::handle(PluginCall& call) {
  if (call.command == "message") return handle_message(call);
  if (call.command == "open") return handle_open(call);
  if (call.command == "save") return handle_save(call);
  // Commands other than message, open and save are left unhandled.
  return false;
}

}  // namespace pexo::fw::plugins
