// The system's description of an errno value, as shown after a Korean error sentence.
#pragma once

#include <string>

namespace pexo::commands {

// Thread-safe (strerror itself is not): "No such file or directory" for ENOENT.
[[nodiscard]] std::string system_error_text(int errnum);

}  // namespace pexo::commands
