// What the file commands ask of the platform's dialogs, and what a dialog answers.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pexo::commands {

// The user's choice: a path, or a file address where the platform answers with one.
struct ChosenFile {
  enum class Form { path, file_address };
  Form form = Form::path;
  std::string text;

  friend bool operator==(const ChosenFile&, const ChosenFile&) = default;
};

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;  // without the dot, matched as the platform does

  friend bool operator==(const FileFilter&, const FileFilter&) = default;
};

// Save one file: the name box is filled with suggested_name; no filter,
// start folder, title or owner window.
struct SaveDialogSettings {
  std::string suggested_name;
};

// Pick one existing file; no filter entry when filters is empty.
struct OpenDialogSettings {
  std::vector<FileFilter> filters;
};

// Each blocks until the user closes the dialog; none when cancelled.
using SaveDialog = std::function<std::optional<ChosenFile>(const SaveDialogSettings&)>;
using OpenDialog = std::function<std::optional<ChosenFile>(const OpenDialogSettings&)>;

}  // namespace pexo::commands
