/*
 * Serves the page's file-system commands by turning each call into a path, a scope check and a
 * file operation run off the main thread. handle builds the target from "path" and an optional
 * "baseDir", builds the shared FsScope on the first call that needs it, and then spawns a task.
 * That task resolves the path through the scope and sends the outcome of run_command on a shared
 * Reply. A "read_text_file_lines" call registers a LineReader in readers_ under the calling
 * window. Each "read_text_file_lines_next" call then pulls one line from that reader by its id.
 */
#include "framework/plugins/fs_plugin.hpp"

#include <array>
#include <utility>

#include "base64/base64.hpp"
#include "framework/core/app_handle.hpp"
#include "framework/core/task_runtime.hpp"
#include "framework/core/webview_window.hpp"
#include "framework/plugins/plugin_args.hpp"

namespace pexo::fw::plugins {
namespace {

// handle returns false for any command not listed here, so the call stays unhandled by this
// plug-in.
constexpr std::array<std::string_view, 7> commands = {"exists",
                                                      "mkdir",
                                                      "read_dir",
                                                      "read_file",
                                                      "read_text_file",
                                                      "read_text_file_lines",
                                                      "read_text_file_lines_next"};

// "path", made absolute against "baseDir" when that names one of the
// application's folders.
std::expected<std::string, std::string> read_path(const nlohmann::json& args,
                                                  std::string_view command, const AppPaths& paths) {
  auto path = required_string(args, command, "path");
  if (!path) return std::unexpected(path.error());
  auto base = optional_string(args, command, "baseDir");
  if (!base) return std::unexpected(base.error());
  // Without "baseDir" the path goes on unchanged; FsScope::check later refuses it unless it is
  // absolute.
  if (!*base) return std::move(*path);
  const std::pair<std::string_view, const std::filesystem::path*> folders[] = {
      {"AppConfig", &paths.config}, {"AppData", &paths.data}, {"AppLocalData", &paths.local_data},
      {"AppCache", &paths.cache},   {"AppLog", &paths.log},
  };
  for (const auto& [name, folder] : folders) {
    if (**base != name) continue;
    // A leading "/" would make the joined result ignore the chosen folder's meaning, so it is
    // refused outright.
    if (path->starts_with('/')) {
      return std::unexpected(invalid_arg(command, "path", "must be relative with \"baseDir\""));
    }
    // Joined as text only, e.g. AppData "/d" and "notes/a.txt" give "/d/notes/a.txt", and an empty
    // path gives "/d"; any ".." is left for the scope check to normalise.
    return folder->string() + (path->empty() ? "" : "/" + *path);
  }
  // Reached only when "baseDir" names none of the five folders.
  return std::unexpected(
      invalid_arg(command, "baseDir",
                  "unknown variant \"" + **base +
                      "\", expected one of AppConfig, AppData, AppLocalData, AppCache, AppLog"));
}

// Runs on a task after the scope check, so `resolved` is already the checked path; errors from the
// fs functions are reduced to their message text.
ReplyValue run_command(const std::string& command, const nlohmann::json& args,
                       const std::string& resolved, fs::LineReaders& readers, WindowId window) {
  // Keeps only the message, which is what the reply carries.
  const auto failed = [](Error error) {
    return ReplyValue(std::unexpected(std::move(error.message)));
  };
  if (command == "exists") {
    auto found = fs::exists(resolved);
    if (!found) return failed(std::move(found.error()));
    return nlohmann::json(*found);
  }
  if (command == "mkdir") {
    auto recursive = optional_bool(args, command, "recursive");
    // An argument error is already the reply text, so it is returned without wrapping.
    if (!recursive) return std::unexpected(recursive.error());
    // Absent "recursive" means a single-level mkdir.
    auto made = fs::mkdir(resolved, recursive->value_or(false));
    if (!made) return failed(std::move(made.error()));
    return nlohmann::json(nullptr);
  }
  if (command == "read_dir") {
    auto list = fs::read_dir(resolved);
    if (!list) return failed(std::move(list.error()));
    return std::move(*list);
  }
  if (command == "read_file" || command == "read_text_file") {
    auto bytes = fs::read_file(resolved);
    if (!bytes) return failed(std::move(bytes.error()));
    // Bytes go to the page as base64 text, so binary content survives the JSON reply.
    if (command == "read_file") return nlohmann::json(base64::encode(*bytes));
    // Not UTF-8 where it is not: the reply replaces such bytes with U+FFFD.
    return nlohmann::json(std::move(*bytes));
  }
  // read_text_file_lines
  auto reader = fs::LineReader::open(resolved);
  if (!reader) return failed(std::move(reader.error()));
  // The id is the "rid" the page passes back to read_text_file_lines_next; it is registered under
  // this window.
  auto id = readers.add(window, std::move(*reader));
  if (!id) return failed(std::move(id.error()));
  return nlohmann::json(*id);
}

}  // namespace

bool FsPlugin::handle(PluginCall& call) {
  if (std::find(commands.begin(), commands.end(), call.command) == commands.end()) return false;
  const AppHandle& app = call.invoke.webview.app();
  const WindowId window = call.invoke.webview.id();

  // This command takes no path, so it skips read_path and the scope entirely.
  if (call.command == "read_text_file_lines_next") {
    auto id = required_unsigned(call.invoke.args, call.command, "rid");
    if (!id) {
      call.invoke.reply.reject(id.error());
      return true;
    }
    // The reply moves into a shared pointer so the task can settle it, and the caller can still
    // reject it when spawning fails.
    auto reply = std::make_shared<Reply>(std::move(call.invoke.reply));
    const bool spawned = app.tasks().spawn([readers = readers_, reply, window, id = *id] {
      auto line = readers->next(window, id);
      if (!line) {
        reply->reject(std::move(line.error().message));
      } else if (!*line) {
        reply->resolve(nullptr);
      } else {
        reply->resolve(std::move(**line));
      }
    });
    // A refused spawn drops the task, so the reply would otherwise never be settled.
    if (!spawned) reply->reject("the application is shutting down");
    return true;
  }

  auto path = read_path(call.invoke.args, call.command, app.paths());
  if (!path) {
    call.invoke.reply.reject(path.error());
    return true;
  }
  // The scope is built once, on the first path command; the authority lock is held only while the
  // lists are copied.
  if (!scope_) {
    acl::ScopeLists lists;
    {
      const AuthorityLock authority = app.authority();
      lists = acl::scope_lists_for(authority->global_scopes, plugin_name);
    }
    auto scope = FsScope::create(lists, app.paths());
    // scope_ stays null on failure, so the next call tries the conversion again.
    if (!scope) {
      call.invoke.reply.reject(scope.error().message);
      return true;
    }
    scope_ = std::make_shared<const FsScope>(std::move(*scope));
  }
  auto reply = std::make_shared<Reply>(std::move(call.invoke.reply));
  const bool spawned =
      app.tasks().spawn([scope = scope_, readers = readers_, reply, window, path = std::move(*path),
                         command = call.command, args = std::move(call.invoke.args)] {
        // Checking resolves links on disk, so it belongs on the task and not on the main thread.
        auto resolved = scope->check(path);
        if (!resolved) {
          reply->reject(std::move(resolved.error().message));
          return;
        }
        reply->send(run_command(command, args, *resolved, *readers, window));
      });
  if (!spawned) reply->reject("the application is shutting down");
  return true;
}

}  // namespace pexo::fw::plugins
