// The fatal-error report: one message on standard error, then an abnormal end.
#pragma once

#include <source_location>
#include <string_view>

namespace pexo::fw {

// Writes one report to standard error and aborts the process (no unwinding, no
// exit handlers). The report reads
//   thread '<name>' failed at <file>:<line>:<column>:
//   <message>
// where <name> is "main" on the process's main thread and the thread's own name
// elsewhere, and <file> is relative to the source tree when it lies inside it.
[[noreturn]] void fatal(std::string_view message,
                        std::source_location where = std::source_location::current());

}  // namespace pexo::fw
