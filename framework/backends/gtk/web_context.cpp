#include "framework/backends/gtk/web_context.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

namespace pexo::fw::gtk {
namespace {

std::expected<void, Error> make_private_folder(const std::filesystem::path& folder) {
  // Owner only: the cookie file holds the web application's session.
  if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) {
    const int code = errno;
    return std::unexpected(Error{"cannot create the webview data folder " + folder.string() + ": " +
                                 g_strerror(code)});
  }
  // A folder that was already there may let others in; ours is made private
  // again (one of someone else's is left alone, and the store still opens).
  struct stat status {};
  if (::stat(folder.c_str(), &status) == 0 && status.st_uid == ::geteuid() &&
      (status.st_mode & 077) != 0) {
    (void)::chmod(folder.c_str(), 0700);
  }
  return {};
}

}  // namespace

std::expected<WebContext, Error> WebContext::create(const std::filesystem::path& data_folder,
                                                    LocalServer local_server) {
  WebContext made;
  if (data_folder.empty()) {
    made.data_manager_ =
        GObjectPtr<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new_ephemeral());
  } else {
    if (auto created = make_private_folder(data_folder); !created) {
      return std::unexpected(created.error());
    }
    // Data and cache share one base, so the engine's folders (WebKitCache,
    // CacheStorage, hsts-storage.sqlite, ...) sit directly below it, where the
    // fs scope's deny list names them.
    made.data_manager_ = GObjectPtr<WebKitWebsiteDataManager>::adopt(
        webkit_website_data_manager_new("base-data-directory", data_folder.c_str(),
                                        "base-cache-directory", data_folder.c_str(), nullptr));
    // The engine's default accept policy stays; only where cookies live is ours.
    const std::string cookies = (data_folder / "cookies").string();
    webkit_cookie_manager_set_persistent_storage(
        webkit_website_data_manager_get_cookie_manager(made.data_manager_.get()), cookies.c_str(),
        WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  }

  made.context_ = GObjectPtr<WebKitWebContext>::adopt(
      webkit_web_context_new_with_website_data_manager(made.data_manager_.get()));
  // Web processes run in the bubblewrap sandbox; it must be chosen before the
  // first one starts.
  webkit_web_context_set_sandbox_enabled(made.context_.get(), TRUE);
  register_local_scheme(made.context_.get(), std::move(local_server));
  return made;
}

}  // namespace pexo::fw::gtk
