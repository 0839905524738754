// The "fs" plug-in: file-system access for the page, within its scopes.
#pragma once

#include <memory>
#include <string_view>

#include "framework/core/plugin.hpp"
#include "framework/plugins/fs_commands.hpp"
#include "framework/plugins/fs_scope.hpp"

namespace pexo::fw::plugins {

// Registered under "fs". Page commands (docs/plugins.md): "exists", "mkdir",
// "read_dir", "read_file", "read_text_file", "read_text_file_lines",
// "read_text_file_lines_next". Every path goes through the "fs" scope of the
// global scope table (FsScope: as written, then as the system will open it),
// and the file is then opened without following links. The commands run on
// the task runtime, so a slow disk never holds up the loop.
class FsPlugin final : public Plugin {
 public:
  static constexpr std::string_view plugin_name = "fs";
  [[nodiscard]] std::string_view name() const override { return plugin_name; }
  bool handle(PluginCall& call) override;

 private:
  // The scope, converted on first use (main thread).
  std::shared_ptr<const FsScope> scope_;
  std::shared_ptr<fs::LineReaders> readers_ = std::make_shared<fs::LineReaders>();
};

}  // namespace pexo::fw::plugins
