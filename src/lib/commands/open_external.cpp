/*
 * Logs the request, hands the text to the opener, then logs either success or the opener's error,
 * and answers null or that error.
 */
#include "src/lib/commands/open_external.hpp"

namespace pexo::commands {

CommandResult open_external(std::string_view url, const UrlOpener& open, const LineSink& log) {
  // With no sink, logging is skipped.
  const auto write = [&](const std::string& line) {
    if (log) log(line);
  };
  write("[pexo] open_external requested: " + std::string(url));
  auto opened = open(url);
  if (!opened) {
    write("[pexo] open_external failed: " + opened.error());
    return std::unexpected(std::move(opened.error()));
  }
  write("[pexo] open_external ok");
  return nullptr;
}

}  // namespace pexo::commands
