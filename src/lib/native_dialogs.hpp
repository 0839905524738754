// The file commands' dialogs, shown through the dialog plug-in's blocking operations.
#pragma once

#include <optional>
#include <string>

#include "framework/core/app_handle.hpp"
#include "src/lib/commands/file_dialogs.hpp"

namespace pexo::shell {

// For one command on a worker of the task runtime. The dialogs have no owner
// window. A dialog the platform could not show reads as a cancel to the
// command (it has no other answer for it); failure() keeps the reason, so
// that the caller answers the call with it instead of with a null that the
// page would take for the user's cancel.
class NativeDialogs {
 public:
  explicit NativeDialogs(fw::AppHandle app) : app_(std::move(app)) {}
  NativeDialogs(const NativeDialogs&) = delete;
  NativeDialogs& operator=(const NativeDialogs&) = delete;

  // Both refer to this object, which must outlive them.
  [[nodiscard]] commands::SaveDialog save_dialog();
  [[nodiscard]] commands::OpenDialog open_dialog();

  // The framework's text for the dialog that could not be shown, if any.
  [[nodiscard]] const std::optional<std::string>& failure() const { return failure_; }

 private:
  fw::AppHandle app_;
  std::optional<std::string> failure_;
};

}  // namespace pexo::shell
