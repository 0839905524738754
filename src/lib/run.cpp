#include "src/lib/run.hpp"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "framework/backends/gtk/make_backend.hpp"
#include "framework/core/fatal.hpp"
#include "src/lib/build_app.hpp"
#include "src/lib/command_line.hpp"

namespace pexo::shell {

void run(int argc, const char* const* argv) {
  auto pending_file = scan_pending_file(argc, argv);
  auto backend = fw::gtk::make_backend();
  if (!backend) fw::fatal("error while building Pexo Ravude: " + backend.error().message);
  fw::App app = build_app(std::move(pending_file), std::move(*backend));
  const int code = app.run([](const fw::AppHandle&, const fw::RunEvent&) {});
  // End here, without destroying the application or running static
  // destructors: a save or open task may still be blocked on its dialog, and
  // worker threads must not meet a process that is tearing itself down. Only
  // the standard streams are flushed, so no diagnostic line is lost.
  std::fflush(nullptr);
  std::_Exit(code);
}

}  // namespace pexo::shell
