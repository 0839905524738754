// A private D-Bus session bus for one test, so that the program's accessibility
// tree can be read without touching any bus of the machine's.
#pragma once

#include <memory>
#include <string>

#include "program_process.hpp"

namespace pexo::e2e {

class SessionBus {
 public:
  // Starts dbus-daemon with its own process group (the accessibility bus it
  // activates goes with it). `runtime_folder` becomes its XDG_RUNTIME_DIR.
  explicit SessionBus(const std::string& runtime_folder);

  // The bus's address, or "" when the daemon did not come up.
  [[nodiscard]] const std::string& address() const { return address_; }
  [[nodiscard]] std::string output() const { return daemon_ ? daemon_->output() : std::string(); }

 private:
  std::unique_ptr<ProgramProcess> daemon_;
  std::string address_;
};

}  // namespace pexo::e2e
