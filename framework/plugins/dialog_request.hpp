// What a native dialog is asked to show and what it answers: plain data shared by the dialog
// plug-in and the backends.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/window_settings.hpp"

namespace pexo::fw::dialog {

// One named entry of a file dialog's type list.
struct FileFilter {
  std::string name;
  // Without the leading dot ("docx"); a file matches when its name ends in
  // "." and one of them, letters compared without regard to case.
  std::vector<std::string> extensions;

  friend bool operator==(const FileFilter&, const FileFilter&) = default;
};

// A file dialog. It has no owner window: the program's windows stay usable
// while it is open. Start folder and title are left to the system.
struct FileDialogOptions {
  enum class Kind : std::uint8_t { save, open };
  Kind kind = Kind::open;
  // save: the name box's text exactly as given (empty leaves it empty).
  std::string suggested_name;
  // open: none shows every file.
  std::vector<FileFilter> filters;

  friend bool operator==(const FileDialogOptions&, const FileDialogOptions&) = default;
};

// The user's choice: a path, or a file address where the system answers with
// one (a file that is not on a local file system).
struct FileChoice {
  enum class Form : std::uint8_t { path, file_address };
  Form form = Form::path;
  std::string text;

  friend bool operator==(const FileChoice&, const FileChoice&) = default;
};

enum class MessageKind : std::uint8_t { info, warning, error };
enum class MessageButtons : std::uint8_t { ok, ok_cancel, yes_no, yes_no_cancel };
// The button the user pressed. Closing the dialog without one (Escape, the
// window's close button) answers the most cautious button it has: cancel, or
// no where there is no cancel, or ok where ok is all there is.
enum class MessageAnswer : std::uint8_t { ok, cancel, yes, no };

struct MessageDialogOptions {
  std::string text;
  std::string title;  // empty: the system's default
  MessageKind kind = MessageKind::info;
  MessageButtons buttons = MessageButtons::ok;
  // Kept above this window (and modal to it) while it is open; none: on its own.
  std::optional<WindowId> parent;

  friend bool operator==(const MessageDialogOptions&, const MessageDialogOptions&) = default;
};

// The answer a dialog gives when closed without pressing a button.
[[nodiscard]] constexpr MessageAnswer dismissed_answer(MessageButtons buttons) noexcept {
  switch (buttons) {
    case MessageButtons::ok:
      return MessageAnswer::ok;
    case MessageButtons::yes_no:
      return MessageAnswer::no;
    case MessageButtons::ok_cancel:
    case MessageButtons::yes_no_cancel:
      break;
  }
  return MessageAnswer::cancel;
}

// "Ok", "Cancel", "Yes", "No": the page's names of the buttons.
[[nodiscard]] constexpr std::string_view answer_name(MessageAnswer answer) noexcept {
  switch (answer) {
    case MessageAnswer::ok:
      return "Ok";
    case MessageAnswer::cancel:
      return "Cancel";
    case MessageAnswer::yes:
      return "Yes";
    case MessageAnswer::no:
      return "No";
  }
  return "Cancel";
}

}  // namespace pexo::fw::dialog
