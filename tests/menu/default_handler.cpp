/*
 * Builds a throwaway XDG tree under /tmp in which a desktop entry for a small shell script is the
 * default handler for http and https, so that opening a web address appends it to a file named
 * "opened" instead of starting a browser. The constructor writes the script, the desktop entry and
 * mimeapps.list. environment() or install_in_this_process() then points XDG lookups at the tree,
 * opened() polls the record file, and the destructor deletes the whole tree.
 */
#include "default_handler.hpp"

#include <stdlib.h>

#include <fstream>
#include <thread>

namespace pexo::menu_testing {

DefaultHandler::DefaultHandler() {
  char pattern[] = "/tmp/pexo-handler-XXXXXX";
  if (::mkdtemp(pattern) != nullptr) root_ = pattern;
  std::filesystem::create_directories(root_ / "data" / "applications");
  std::filesystem::create_directories(root_ / "config");
  std::filesystem::create_directories(root_ / "none");
  const auto script = root_ / "record.sh";
  {
    std::ofstream out(script);
    // Each call appends its first argument as one line, so opened() can count addresses by
    // counting lines.
    out << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << (root_ / "opened").string() << "'\n";
  }
  // owner_all gives the owner execute permission; without it the desktop entry's Exec line could
  // not run the script.
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  {
    std::ofstream out(root_ / "data" / "applications" / "pexo-recorder.desktop");
    // %u hands the single address to the script as $1.
    out << "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" << script.string()
        << " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\nNoDisplay=true\n";
  }
  {
    std::ofstream out(root_ / "config" / "mimeapps.list");
    // A mimeapps.list in XDG_CONFIG_HOME makes the recorder the default for both schemes.
    out << "[Default Applications]\nx-scheme-handler/http=pexo-recorder.desktop\n"
           "x-scheme-handler/https=pexo-recorder.desktop\n";
  }
}

DefaultHandler::~DefaultHandler() {
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

std::vector<std::pair<std::string, std::string>> DefaultHandler::environment() const {
  // Both system-wide lists point at the empty "none" folder, so no installed handler or default is
  // found and only the recorder remains.
  return {{"XDG_DATA_HOME", (root_ / "data").string()},
          {"XDG_DATA_DIRS", (root_ / "none").string()},
          {"XDG_CONFIG_HOME", (root_ / "config").string()},
          {"XDG_CONFIG_DIRS", (root_ / "none").string()}};
}

void DefaultHandler::install_in_this_process() const {
  // The final argument 1 overwrites values already set in the environment.
  for (const auto& [name, value] : environment()) ::setenv(name.c_str(), value.c_str(), 1);
}

std::vector<std::string> DefaultHandler::opened(std::size_t count,
                                                std::chrono::milliseconds limit) const {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::vector<std::string> lines;
  for (;;) {
    // The whole file is reread on each pass, so the previous pass's lines are dropped first to
    // avoid counting them twice.
    lines.clear();
    std::ifstream in(root_ / "opened");
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // A missing file reads as no lines; count 0 returns at once; at the deadline the lines read so
    // far are returned, even if there are fewer than count.
    if (lines.size() >= count || std::chrono::steady_clock::now() >= deadline) return lines;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace pexo::menu_testing
