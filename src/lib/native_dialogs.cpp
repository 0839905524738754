/*
 * Adapts the file commands' dialog callbacks to the dialog plug-in. Each returned lambda turns the
 * command's settings into plug-in options and blocks in the plug-in call. It then maps the three
 * outcomes to the command's answer: an error is recorded in failure_ and reads as no file, no
 * choice also reads as no file, and a choice becomes a ChosenFile.
 */
#include "src/lib/native_dialogs.hpp"

#include <utility>

#include "framework/plugins/dialog_plugin.hpp"

namespace pexo::shell {
namespace {

commands::ChosenFile chosen_file(fw::dialog::FileChoice choice) {
  // Any form other than file_address is taken as a path.
  const auto form = choice.form == fw::dialog::FileChoice::Form::file_address
                        ? commands::ChosenFile::Form::file_address
                        : commands::ChosenFile::Form::path;
  return commands::ChosenFile{form, std::move(choice.text)};
}

}  // namespace

commands::SaveDialog NativeDialogs::save_dialog() {
  return
      [this](const commands::SaveDialogSettings& settings) -> std::optional<commands::ChosenFile> {
        fw::plugins::DialogOptions options;
        options.suggested_name = settings.suggested_name;
        auto answer = fw::plugins::save_file(app_, options);
        if (!answer) {
          // A later failing dialog overwrites this, and a successful one never clears it.
          failure_ = std::move(answer.error().message);
          return std::nullopt;
        }
        // The user's cancel: failure_ is left as it was.
        if (!*answer) return std::nullopt;
        return chosen_file(std::move(**answer));
      };
}

commands::OpenDialog NativeDialogs::open_dialog() {
  return
      [this](const commands::OpenDialogSettings& settings) -> std::optional<commands::ChosenFile> {
        fw::plugins::DialogOptions options;
        for (const commands::FileFilter& filter : settings.filters) {
          options.filters.push_back(fw::dialog::FileFilter{filter.name, filter.extensions});
        }
        auto answer = fw::plugins::pick_file(app_, options);
        if (!answer) {
          failure_ = std::move(answer.error().message);
          return std::nullopt;
        }
        if (!*answer) return std::nullopt;
        return chosen_file(std::move(**answer));
      };
}

}  // namespace pexo::shell
