// The open_external command: hand a text to the system's default handler, with its log lines.
#pragma once

#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include "src/lib/commands/command_result.hpp"
#include "src/lib/commands/diagnostic_line.hpp"

namespace pexo::commands {

// Opens the text with no program named; fails with the opener's own text.
using UrlOpener = std::function<std::expected<void, std::string>(std::string_view url)>;

// Writes "[pexo] open_external requested: {url}", opens the text unchanged,
// then writes "[pexo] open_external ok" and answers null, or writes
// "[pexo] open_external failed: {error}" and answers that error.
[[nodiscard]] CommandResult open_external(std::string_view url, const UrlOpener& open,
                                          const LineSink& log);

}  // namespace pexo::commands
