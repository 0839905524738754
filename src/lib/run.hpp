// Start-up: wires the shell together and hands the main thread to the event loop.
#pragma once

namespace pexo::shell {

// The program: scans the command line, builds the application on the platform's
// backend and runs its event loop; the process ends with the loop's exit code.
[[noreturn]] void run(int argc, const char* const* argv);

}  // namespace pexo::shell
