/*
 * Installs a handler that only records what it is given. A shell script appends its first argument
 * as one line to the notes file, a desktop entry runs it for https, text/plain and folders, and
 * mimeapps.list makes that entry their default. handled() then rereads the notes file until enough
 * lines have arrived.
 */
#include "recording_handler.hpp"

#include <fstream>
#include <thread>

namespace pexo::e2e_commands {

RecordingHandler::RecordingHandler(const std::filesystem::path& data_home,
                                   const std::filesystem::path& config_home,
                                   std::filesystem::path notes)
    : notes_(std::move(notes)) {
  const auto applications = data_home / "applications";
  std::filesystem::create_directories(applications);
  std::filesystem::create_directories(config_home);
  const auto script = data_home / "record-address.sh";
  std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << notes_.string() << "'\n";
  // owner_all replaces every mode bit with read, write and execute for the owner, which the Exec
  // line needs.
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  std::ofstream(applications / "pexo-e2e-recorder.desktop")
      << "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" << script.string()
      << " %u\nMimeType=x-scheme-handler/https;text/plain;inode/directory;\nNoDisplay=true\n";
  std::ofstream(config_home / "mimeapps.list")
      << "[Default Applications]\nx-scheme-handler/https=pexo-e2e-recorder.desktop\n"
         "text/plain=pexo-e2e-recorder.desktop\ninode/directory=pexo-e2e-recorder.desktop\n";
}

std::vector<std::string> RecordingHandler::handled(std::size_t count,
                                                   std::chrono::milliseconds limit) const {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::vector<std::string> lines;
  for (;;) {
    // The whole file is reread on each pass, so the result is every line so far; a missing file
    // reads as no lines.
    lines.clear();
    std::ifstream in(notes_);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // This may return fewer than `count` once the deadline passes, and returns at once when
    // `count` is 0.
    if (lines.size() >= count || std::chrono::steady_clock::now() >= deadline) return lines;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace pexo::e2e_commands
