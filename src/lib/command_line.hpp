// The command-line scan that finds the file named at start (the pending file).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace pexo::shell {

// Passes over argument 0, skips every argument that begins with "-" and every
// one that is not valid UTF-8, and returns the first remaining argument that
// names an existing regular file (links followed, relative paths against the
// current folder), exactly as it was typed. Later arguments are not looked at.
[[nodiscard]] std::optional<std::string> scan_pending_file(std::span<const std::string_view> args);

// The same over the process's own argument vector.
[[nodiscard]] std::optional<std::string> scan_pending_file(int argc, const char* const* argv);

}  // namespace pexo::shell
