#include "src/lib/run.hpp"

#include <cstdio>
#include <cstdlib>

#include "framework/backends/gtk/gtk_backend.hpp"
#include "src/lib/build_app.hpp"
#include "src/lib/command_line.hpp"

namespace pexo::shell {

void run(int argc, const char* const* argv) {
  fw::App app = build_app(scan_pending_file(argc, argv), fw::gtk::make_backend());
  const int code = app.run([](const fw::AppHandle&, const fw::RunEvent&) {});
  // End here, without destroying the application or running static
  // destructors: a save or open task may still be blocked on its dialog, and
  // worker threads must not meet a process that is tearing itself down. Only
  // the standard streams are flushed, so no diagnostic line is lost.
  std::fflush(nullptr);
  std::_Exit(code);
}

}  // namespace pexo::shell
