// The dispatcher of the program's own commands called by the page.
#pragma once

#include "framework/core/invoke.hpp"

namespace pexo::shell {

// Main thread. Returns false for a name that is none of the program's
// commands, leaving the call to the framework's "Command {name} not found".
// No command is served yet, so every call is left to the framework.
[[nodiscard]] bool invoke_handler(fw::Invoke& call);

}  // namespace pexo::shell
