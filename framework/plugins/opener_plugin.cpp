/*
 * Wraps GIO for opening addresses and showing files, and implements the "opener" plug-in on top of
 * it. The deleter structs let unique_ptr free GLib strings, errors, objects and variants on every
 * return path. handle dispatches to two commands. handle_open_url checks the arguments and the
 * lazily built UrlScope, then calls launch_ on the calling thread. handle_reveal normalises the
 * path and checks that the item exists before running reveal_ on the task runtime.
 */
#include "framework/plugins/opener_plugin.hpp"

#include <gio/gio.h>
#include <sys/stat.h>

#include <memory>
#include <string>

#include "framework/core/app_handle.hpp"
#include "framework/core/task_runtime.hpp"
#include "framework/core/webview_window.hpp"
#include "framework/plugins/path_resolution.hpp"
#include "framework/plugins/plugin_args.hpp"
#include "framework/plugins/plugin_scripts.hpp"

namespace pexo::fw::plugins {
namespace {

struct ErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
struct ObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
struct VariantUnref {
  void operator()(GVariant* value) const { g_variant_unref(value); }
};
struct CharFree {
  void operator()(char* text) const { g_free(text); }
};

// Bounds how long a ShowItems call may block its task thread.
constexpr int bus_timeout_ms = 5000;

}  // namespace

std::expected<void, Error> launch_default_for_url(std::string_view url) {
  // GIO reads a C string: an address with a NUL in it would be opened cut short.
  if (url.find('\0') != std::string_view::npos) {
    return std::unexpected(Error{"the address holds a NUL character"});
  }
  std::string text(url);
  // A local file or folder given by its absolute path opens with its default
  // program too; GIO takes it only as a file address.
  if (text.starts_with('/')) {
    const std::unique_ptr<char, CharFree> uri(g_filename_to_uri(text.c_str(), nullptr, nullptr));
    // If conversion fails, the raw path is passed on unchanged and GIO decides.
    if (uri) text = uri.get();
  }
  GError* raw = nullptr;
  const gboolean launched = g_app_info_launch_default_for_uri(text.c_str(), nullptr, &raw);
  // Owned from here, so the GError is freed whichever way the function returns.
  const std::unique_ptr<GError, ErrorFree> error(raw);
  if (launched == FALSE) {
    // GIO may fail without filling in an error, hence the fallback text.
    return std::unexpected(Error{error ? std::string(error->message) : std::string("failed")});
  }
  return {};
}

std::expected<void, Error> reveal_with_file_manager(const std::string& path) {
  const std::unique_ptr<char, CharFree> uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
  if (!uri) return std::unexpected(Error{"not a path that can be shown: " + path});

  GError* raw = nullptr;
  const std::unique_ptr<GDBusConnection, ObjectUnref> bus(
      g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
  // A failure to reach the bus is kept only to be freed; the fallback below still runs.
  std::unique_ptr<GError, ErrorFree> error(raw);
  if (bus) {
    // The null entry ends the string array that the "^as" format reads.
    const char* uris[] = {uri.get(), nullptr};
    raw = nullptr;
    const std::unique_ptr<GVariant, VariantUnref> reply(g_dbus_connection_call_sync(
        bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
        "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr,
        G_DBUS_CALL_FLAGS_NONE, bus_timeout_ms, nullptr, &raw));
    // Replacing the pointer frees any error left from g_bus_get_sync.
    error.reset(raw);
    // Any reply counts as shown; its content is not inspected.
    if (reply) return {};
  }
  // No file manager on the bus: at least open the folder that holds it.
  const std::unique_ptr<char, CharFree> folder(g_path_get_dirname(path.c_str()));
  const std::unique_ptr<char, CharFree> folder_uri(
      g_filename_to_uri(folder.get(), nullptr, nullptr));
  if (!folder_uri) return std::unexpected(Error{"not a path that can be shown: " + path});
  return launch_default_for_url(folder_uri.get());
}

std::optional<std::string_view> OpenerPlugin::page_script() const {
  return scripts::opener_script;
}

bool OpenerPlugin::handle(PluginCall& call) {
  if (call.command == "open_url") return handle_open_url(call);
  if (call.command == "reveal_item_in_dir") return handle_reveal(call);
  return false;
}

bool OpenerPlugin::handle_open_url(PluginCall& call) {
  const auto& args = call.invoke.args;
  auto url = required_string(args, call.command, "url");
  if (!url) {
    call.invoke.reply.reject(url.error());
    return true;
  }
  // Refused before the scope is even built, whatever address is given.
  if (optional_value(args, "with") != nullptr) {
    call.invoke.reply.reject(
        invalid_arg(call.command, "with",
                    "addresses open with the system's default handler; no program may be named"));
    return true;
  }
  // Built on first use; on failure scope_ stays null and the next call retries.
  if (!scope_) {
    acl::ScopeLists lists;
    {
      const AuthorityLock authority = call.invoke.webview.app().authority();
      lists = acl::scope_lists_for(authority->global_scopes, plugin_name);
    }
    auto scope = UrlScope::create(lists);
    if (!scope) {
      call.invoke.reply.reject(scope.error().message);
      return true;
    }
    scope_ = std::make_shared<const UrlScope>(std::move(*scope));
  }
  // The address is matched exactly as the page sent it.
  if (!scope_->admits(*url)) {
    call.invoke.reply.reject("forbidden address: " + *url + " (not allowed by the opener's scope)");
    return true;
  }
  // Runs synchronously on the handling thread, unlike the reveal command.
  auto opened = launch_(*url);
  if (!opened) {
    call.invoke.reply.reject("cannot open " + *url + ": " + opened.error().message);
  } else {
    call.invoke.reply.resolve(nullptr);
  }
  return true;
}

bool OpenerPlugin::handle_reveal(PluginCall& call) {
  auto path = required_string(call.invoke.args, call.command, "path");
  if (!path) {
    call.invoke.reply.reject(path.error());
    return true;
  }
  // Normalised as text only; links are left for the file manager to follow.
  auto normal = normal_absolute(*path);
  if (!normal) {
    call.invoke.reply.reject(normal.error().message);
    return true;
  }
  struct stat info {};
  // stat follows links, so a dangling link or missing item is refused here, with the errno text,
  // before any task is spawned.
  if (::stat(normal->c_str(), &info) != 0) {
    call.invoke.reply.reject(system_error("cannot show", *normal, errno).message);
    return true;
  }
  // The bus call may take a moment: not on the loop.
  auto reply = std::make_shared<Reply>(std::move(call.invoke.reply));
  const bool spawned =
      call.invoke.webview.app().tasks().spawn([reveal = reveal_, reply, normal = *normal] {
        auto shown = reveal(normal);
        if (!shown) {
          reply->reject("cannot show " + normal + ": " + shown.error().message);
        } else {
          reply->resolve(nullptr);
        }
      });
  if (!spawned) reply->reject("the application is shutting down");
  return true;
}

}  // namespace pexo::fw::plugins
