/*
 * Writes the line plus a newline to standard error, looping over partial writes until every byte
 * is out.
 */
#include "src/lib/commands/diagnostic_line.hpp"

#include <unistd.h>

#include <cerrno>
#include <string>

namespace pexo::commands {

void write_diagnostic_line(std::string_view line) {
  std::string text;
  text.reserve(line.size() + 1);
  text.append(line).push_back('\n');
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t wrote = ::write(STDERR_FILENO, text.data() + done, text.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    // A zero-byte write or another error drops the rest of the line silently.
    if (wrote <= 0) return;
    done += static_cast<std::size_t>(wrote);
  }
}

}  // namespace pexo::commands
