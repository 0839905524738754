// A private default handler for web addresses: a script that writes down every address it is given.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace pexo::menu_testing {

// Points the XDG variables of this process (or of a child given environment()) at a
// fresh folder in which the only handler of http and https is the recorder.
class DefaultHandler {
 public:
  DefaultHandler();
  DefaultHandler(const DefaultHandler&) = delete;
  DefaultHandler& operator=(const DefaultHandler&) = delete;
  ~DefaultHandler();

  // Sets XDG_DATA_HOME, XDG_DATA_DIRS, XDG_CONFIG_HOME and XDG_CONFIG_DIRS in
  // this process; call before anything uses GIO.
  void install_in_this_process() const;
  // The same variables for a child process.
  [[nodiscard]] std::vector<std::pair<std::string, std::string>> environment() const;

  // The addresses opened so far, waiting up to `limit` for at least `count`.
  [[nodiscard]] std::vector<std::string> opened(std::size_t count,
                                                std::chrono::milliseconds limit) const;

 private:
  std::filesystem::path root_;
};

}  // namespace pexo::menu_testing
