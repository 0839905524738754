// The webview's process group and its persistent store: website data, cache, cookies, the local
// origin.
#pragma once

#include <webkit2/webkit2.h>

#include <expected>
#include <filesystem>

#include "framework/backends/gtk/gobject_ptr.hpp"
#include "framework/backends/gtk/local_scheme.hpp"
#include "framework/core/error.hpp"

namespace pexo::fw::gtk {

class WebContext {
 public:
  // Website data and the HTTP cache under `data_folder` and the cookies in
  // its SQLite file "cookies", so that a cookie
  // with an expiry outlives the process. The folder is created (owner only)
  // when missing. An empty path keeps everything in memory.
  [[nodiscard]] static std::expected<WebContext, Error> create(
      const std::filesystem::path& data_folder, LocalServer local_server);

  [[nodiscard]] WebKitWebContext* get() const { return context_.get(); }
  [[nodiscard]] WebKitWebsiteDataManager* data_manager() const { return data_manager_.get(); }

 private:
  WebContext() = default;
  GObjectPtr<WebKitWebsiteDataManager> data_manager_;
  GObjectPtr<WebKitWebContext> context_;
};

}  // namespace pexo::fw::gtk
