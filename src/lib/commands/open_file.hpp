// The open_local_file command: pick a file in the open dialog and read it as a LocalFile.
#pragma once

#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "framework/core/invoke.hpp"
#include "src/lib/commands/diagnostic_line.hpp"
#include "src/lib/commands/file_dialogs.hpp"
#include "src/lib/commands/local_file.hpp"

namespace pexo::commands {

// The name of the one filter the open dialog shows when "filters" is not empty.
inline constexpr std::string_view supported_files_filter_name = "지원하는 파일";

// A record, none when the user cancelled, or an error text.
using OpenOutcome = std::expected<std::optional<LocalFile>, std::string>;

// Reads "filters", asks the dialog, writes "[pexo] open_local_file: {path}"
// once a file is chosen, then reads it with read_file_record. Runs on a
// worker thread: the dialog blocks it.
[[nodiscard]] OpenOutcome open_local_file(const nlohmann::json& args, const OpenDialog& dialog,
                                          const LineSink& log);

// Answers the call: null when cancelled, the record, or the error text.
void reply_open_outcome(OpenOutcome outcome, fw::Reply& reply);

}  // namespace pexo::commands
