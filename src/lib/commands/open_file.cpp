/*
 * Reads the extensions argument, shows the open dialog, turns its answer into a path and reads
 * that file; reply_open_outcome then maps the three outcomes onto the call's reply.
 */
#include "src/lib/commands/open_file.hpp"

#include <utility>

#include "src/lib/commands/command_args.hpp"
#include "src/lib/commands/file_address.hpp"
#include "src/lib/commands/local_file_json.hpp"
#include "src/lib/commands/utf8_decode.hpp"

namespace pexo::commands {

OpenOutcome open_local_file(const nlohmann::json& args, const OpenDialog& dialog,
                            const LineSink& log) {
  auto extensions = string_list_arg(args, "open_local_file", "filters");
  if (!extensions) return std::unexpected(std::move(extensions.error()));

  OpenDialogSettings settings;
  // An empty "filters" array leaves settings.filters empty, so the dialog gets no filter entry.
  if (!extensions->empty()) {
    settings.filters.push_back(
        FileFilter{std::string(supported_files_filter_name), std::move(*extensions)});
  }
  const std::optional<ChosenFile> chosen = dialog(settings);
  // Cancelling is not an error: it gives none, which is answered as null.
  if (!chosen) return std::nullopt;
  auto path = chosen_file_path(*chosen);
  if (!path) return std::unexpected(std::move(path.error()));

  // The logged path has ill-formed UTF-8 replaced, but the unchanged bytes are what get read.
  if (log) log("[pexo] open_local_file: " + to_valid_utf8(*path));
  auto record = read_file_record(*path);
  if (!record) return std::unexpected(std::move(record.error()));
  return std::optional<LocalFile>(std::move(*record));
}

void reply_open_outcome(OpenOutcome outcome, fw::Reply& reply) {
  if (!outcome) {
    reply.reject(std::move(outcome.error()));
  } else if (!*outcome) {
    reply.resolve(nullptr);
  } else {
    reply_file_record(std::move(**outcome), reply);
  }
}

}  // namespace pexo::commands
