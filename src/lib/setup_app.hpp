// The setup hook: opens the main window on the web application's address.
#pragma once

#include <expected>
#include <string>

#include "framework/core/app_handle.hpp"

namespace pexo::shell {

// Runs once on the main thread when the event loop is ready. An address that
// does not parse stops the process ("invalid PEXO_APP_URL: " and the error's
// kind); a window the framework cannot create is returned as the error.
[[nodiscard]] std::expected<void, std::string> setup_app(const fw::AppHandle& app);

}  // namespace pexo::shell
