// The events the event loop reports to the application's run-event handler.
#pragma once

#include <string>
#include <variant>

namespace pexo::fw {

namespace run_event {
struct Ready {};  // the loop is running and the setup hook has returned
struct WindowClosed {
  std::string label;
};
struct Exit {  // the loop has ended; run() returns `code` next
  int code = 0;
};
}  // namespace run_event

using RunEvent = std::variant<run_event::Ready, run_event::WindowClosed, run_event::Exit>;

}  // namespace pexo::fw
