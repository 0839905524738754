#include "private_x_server.hpp"

#include <cstdlib>
#include <map>
#include <sstream>
#include <thread>
#include <vector>

namespace pexo::e2e {
namespace {

// The display number Xvfb wrote on a line of its own, or "".
std::string display_number(const std::string& output) {
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos &&
        !lines.eof()) {
      return line;
    }
  }
  return {};
}

}  // namespace

PrivateXServer::PrivateXServer(const std::filesystem::path& home,
                               std::chrono::milliseconds timeout) {
  std::map<std::string, std::string> env = {{"HOME", home.string()}};
  if (const char* path = std::getenv("PATH")) env["PATH"] = path;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The number is named outright and the server's lock file decides whether
  // it is free: a server that picks one itself tells only by the abstract
  // socket, which a test's private network cannot see, and would take over
  // the socket file of a server running outside it.
  for (int number = 140; number < 400 && std::chrono::steady_clock::now() < deadline; ++number) {
    server_ = std::make_unique<ProgramProcess>(
        "/usr/bin/Xvfb",
        std::vector<std::string>{":" + std::to_string(number), "-displayfd", "1", "-screen", "0",
                                 "1920x1080x24", "-nolisten", "tcp", "-noreset"},
        env);
    while (std::chrono::steady_clock::now() < deadline && !server_->poll_exit()) {
      if (display_number(server_->output()) == std::to_string(number)) {
        name_ = ":" + std::to_string(number);
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
}

}  // namespace pexo::e2e
