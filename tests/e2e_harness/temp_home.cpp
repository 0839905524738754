/*
 * Makes a fresh folder under /tmp and its six subfolders, then removes the whole tree on
 * destruction.
 */
#include "temp_home.hpp"

#include <stdlib.h>
#include <sys/stat.h>

#include <vector>

namespace pexo::e2e {

TempHome::TempHome(const std::string& prefix) {
  std::string pattern = "/tmp/" + prefix + "-XXXXXX";
  // mkdtemp rewrites the trailing XXXXXX inside this buffer itself.
  if (::mkdtemp(pattern.data()) != nullptr) root_ = pattern;
  for (const char* sub : {"home", "config", "data", "cache", "runtime", "files"}) {
    std::filesystem::create_directories(root_ / sub);
  }
  ::chmod((root_ / "runtime").c_str(), 0700);
}

TempHome::~TempHome() {
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

}  // namespace pexo::e2e
