// The main window: its settings and the lookup through which commands reach it.
#pragma once

#include <optional>
#include <string_view>

#include "framework/core/app_handle.hpp"
#include "framework/core/webview_window.hpp"
#include "framework/core/window_settings.hpp"
#include "url/url.hpp"

namespace pexo::shell {

inline constexpr std::string_view kMainWindowLabel = "main";
inline constexpr std::string_view kProductName = "Pexo Ravude";
inline constexpr fw::LogicalSize kMainWindowInnerSize{1440, 900};
inline constexpr fw::LogicalSize kMainWindowMinInnerSize{960, 600};

// The main window on `address`: everything not named here is left at the framework's defaults.
[[nodiscard]] fw::WindowSettings main_window_settings(const url::Url& address);

// The open main window with its webview, looked up afresh; none once it has closed.
[[nodiscard]] std::optional<fw::WebviewWindow> main_window(const fw::AppHandle& app);

}  // namespace pexo::shell
