// A program instance's own HOME and XDG folders under /tmp, so that nothing
// touches the real user's; removed with everything in them.
#pragma once

#include <filesystem>
#include <string>

namespace pexo::e2e {

class TempHome {
 public:
  // A new folder /tmp/`prefix`-XXXXXX with home, config, data, cache,
  // runtime (0700) and files below it.
  explicit TempHome(const std::string& prefix = "pexo-e2e");
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;
  ~TempHome();

  [[nodiscard]] const std::filesystem::path& root() const { return root_; }
  [[nodiscard]] std::filesystem::path data() const { return root_ / "data"; }
  [[nodiscard]] std::filesystem::path config() const { return root_ / "config"; }
  // A folder for the test's own files.
  [[nodiscard]] std::filesystem::path files() const { return root_ / "files"; }

 private:
  std::filesystem::path root_;
};

}  // namespace pexo::e2e
