#include "src/lib/command_line.hpp"

#include <sys/stat.h>

#include <cstddef>
#include <vector>

#include "src/lib/utf8.hpp"

namespace pexo::shell {
namespace {

// Metadata only: stat follows links, so a broken link fails like a missing
// path. Only regular files count: a FIFO or a device would make a later read
// of the file block or never end.
bool names_regular_file(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

std::optional<std::string> scan_pending_file(std::span<const std::string_view> args) {
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg.starts_with('-')) continue;
    // The pending file is handed to the page as Unicode text.
    if (!is_valid_utf8(arg)) continue;
    // An argument holding a NUL byte cannot come from argv and names nothing.
    if (arg.find('\0') != std::string_view::npos) continue;
    std::string path(arg);
    if (names_regular_file(path)) return path;
  }
  return std::nullopt;
}

std::optional<std::string> scan_pending_file(int argc, const char* const* argv) {
  std::vector<std::string_view> args;
  args.reserve(argc > 0 ? static_cast<std::size_t>(argc) : 0U);
  for (int i = 0; i < argc; ++i) args.emplace_back(argv[i]);
  return scan_pending_file(args);
}

}  // namespace pexo::shell
