// An Xvfb of the test's own, on the first display number from 140 on that no
// running server holds (a killed server's leftover files do not count).
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "program_process.hpp"

namespace pexo::e2e {

class PrivateXServer {
 public:
  // Starts Xvfb (1920×1080, 24 bits, no TCP) with HOME `home`; name() is ""
  // when it did not come up within `timeout`.
  explicit PrivateXServer(const std::filesystem::path& home,
                          std::chrono::milliseconds timeout = std::chrono::seconds(10));

  // The display's name, such as ":140".
  [[nodiscard]] const std::string& name() const { return name_; }

 private:
  std::unique_ptr<ProgramProcess> server_;
  std::string name_;
};

}  // namespace pexo::e2e
