// A default handler for https addresses, plain text files and folders that only writes
// down what it is given, installed in a program instance's own XDG folders.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace pexo::e2e_commands {

class RecordingHandler {
 public:
  // Installs the handler under `data_home` (XDG_DATA_HOME) and makes it the
  // default for https, text/plain and folders in `config_home`
  // (XDG_CONFIG_HOME); its notes go to `notes`.
  RecordingHandler(const std::filesystem::path& data_home, const std::filesystem::path& config_home,
                   std::filesystem::path notes);

  // The addresses handled so far, waiting up to `limit` for at least `count`.
  [[nodiscard]] std::vector<std::string> handled(std::size_t count,
                                                 std::chrono::milliseconds limit) const;

 private:
  std::filesystem::path notes_;
};

}  // namespace pexo::e2e_commands
