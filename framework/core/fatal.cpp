#include "framework/core/fatal.hpp"

#include <pthread.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <string>

namespace pexo::fw {
namespace {

std::string thread_name() {
  // The main thread carries the program's name in the system; report it by role.
  if (gettid() == getpid()) return "main";
  std::array<char, 64> name{};
  if (pthread_getname_np(pthread_self(), name.data(), name.size()) != 0 || name[0] == '\0') {
    return "<unnamed>";
  }
  return name.data();
}

std::string_view source_path(std::string_view file) {
#ifdef PEXO_SOURCE_ROOT
  constexpr std::string_view root = PEXO_SOURCE_ROOT;
  if (file.starts_with(root)) file.remove_prefix(root.size());
#endif
  return file;
}

void write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return;  // nowhere to report to
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace

void fatal(std::string_view message, std::source_location where) {
  std::string report = "thread '";
  report += thread_name();
  report += "' failed at ";
  report += source_path(where.file_name());
  report += ':';
  report += std::to_string(where.line());
  report += ':';
  report += std::to_string(where.column());
  report += ":\n";
  report += message;
  report += '\n';
  // One write, so that reports of two failing threads do not interleave line by line.
  write_all(STDERR_FILENO, report);
  std::abort();
}

}  // namespace pexo::fw
