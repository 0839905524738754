// The dispatcher of the program's own commands called by the page.
#pragma once

#include "framework/core/invoke.hpp"

namespace pexo::shell {

// Main thread. Knows seven commands, matched whole and case-sensitively:
//   take_pending_file, read_local_file, set_window_title, open_external and
//   set_session_cookie run here and have answered when this returns;
//   save_local_file and open_local_file move the whole call into a task of
//   the task runtime, which reads the arguments, waits there for its dialog
//   and answers from its worker.
// Returns false, leaving the call untouched, for any other name: the
// framework then answers "Command {name} not found".
[[nodiscard]] bool invoke_handler(fw::Invoke& call);

}  // namespace pexo::shell
