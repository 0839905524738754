// Assembles the application: plug-ins, the pending file, dispatcher, setup hook and manifest.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "framework/backends/backend.hpp"
#include "framework/core/app.hpp"

namespace pexo::shell {

// Adds the plug-ins shell, dialog, fs and opener in that order, registers the
// pending file, the dispatcher and the setup hook, builds the manifest on its
// own thread and builds the application on `backend`. Every failure is fatal.
[[nodiscard]] fw::App build_app(std::optional<std::string> pending_file,
                                std::unique_ptr<fw::Backend> backend);

}  // namespace pexo::shell
