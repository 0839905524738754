#include "src/lib/commands/system_error_text.hpp"

#include <cstring>
#include <type_traits>

namespace pexo::commands {

namespace {

// glibc offers the GNU strerror_r (returns the text) or the XSI one (fills the
// buffer and returns 0); accept whichever the headers declare.
[[maybe_unused]] const char* pick(const char* text, const char*) {
  return text;
}
[[maybe_unused]] const char* pick(int result, const char* buffer) {
  return result == 0 ? buffer : nullptr;
}

}  // namespace

std::string system_error_text(int errnum) {
  char buffer[256] = {};
  const char* text = pick(strerror_r(errnum, buffer, sizeof buffer), buffer);
  if (text == nullptr || *text == '\0') return "Unknown error " + std::to_string(errnum);
  return text;
}

}  // namespace pexo::commands
