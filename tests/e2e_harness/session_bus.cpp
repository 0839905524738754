#include "session_bus.hpp"

#include <chrono>
#include <cstdlib>
#include <map>

namespace pexo::e2e {

SessionBus::SessionBus(const std::string& runtime_folder) {
  std::map<std::string, std::string> env = {{"XDG_RUNTIME_DIR", runtime_folder},
                                            {"HOME", runtime_folder}};
  // No DISPLAY: the accessibility bus it starts would publish its address on
  // the display's root window, where it outlives this test for every other.
  if (const char* value = std::getenv("PATH")) env["PATH"] = value;
  daemon_ = std::make_unique<ProgramProcess>(
      "/usr/bin/dbus-daemon",
      std::vector<std::string>{"--session", "--nofork", "--nopidfile", "--print-address=1"}, env);
  if (!daemon_->started() || !daemon_->wait_output("\n", std::chrono::seconds(10))) return;
  const std::string text = daemon_->output();
  const auto start = text.find("unix:");
  if (start == std::string::npos) return;
  address_ = text.substr(start, text.find('\n', start) - start);
}

}  // namespace pexo::e2e
