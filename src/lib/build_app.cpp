#include "src/lib/build_app.hpp"

#include <cstddef>
#include <utility>

#include "framework/core/builder.hpp"
#include "framework/core/fatal.hpp"
#include "framework/core/named_thread.hpp"
#include "framework/plugins/builtin_plugins.hpp"
#include "framework/plugins/dialog_plugin.hpp"
#include "framework/plugins/fs_plugin.hpp"
#include "framework/plugins/opener_plugin.hpp"
#include "framework/plugins/shell_plugin.hpp"
#include "manifest/build_manifest.hpp"
#include "manifest/bundled_assets.hpp"
#include "src/lib/invoke_handler.hpp"
#include "src/lib/pending_file.hpp"
#include "src/lib/setup_app.hpp"

namespace pexo::shell {
namespace {

constexpr std::size_t kManifestThreadStack = 8U * 1024U * 1024U;

// The manifest is built on a short-lived thread of its own with a generous
// stack; the main thread only waits for it.
fw::AppManifest manifest_on_its_thread() {
  auto manifest = fw::run_on_named_thread("manifest", kManifestThreadStack, [] {
    return manifest::build_manifest(manifest::bundled_assets());
  });
  if (!manifest) {
    fw::fatal("unable to create thread with 8MiB stack: " + manifest.error().debug_text());
  }
  return std::move(*manifest);
}

}  // namespace

fw::App build_app(std::optional<std::string> pending_file, std::unique_ptr<fw::Backend> backend) {
  fw::Builder builder;
  builder.backend(std::move(backend));
  builder.plugin(std::make_unique<fw::plugins::ShellPlugin>())
      .plugin(std::make_unique<fw::plugins::DialogPlugin>())
      .plugin(std::make_unique<fw::plugins::FsPlugin>())
      .plugin(std::make_unique<fw::plugins::OpenerPlugin>());
  // The framework's own page commands (app, window, webview, ...) and its drag-region script.
  fw::plugins::add_builtin_plugins(builder);
  builder.manage(std::make_shared<PendingFile>(std::move(pending_file)));
  builder.invoke_handler(invoke_handler);
  builder.setup(setup_app);

  auto app = builder.build(manifest_on_its_thread());
  if (!app) fw::fatal("error while building Pexo Ravude: " + app.error().debug_text());
  return std::move(*app);
}

}  // namespace pexo::shell
