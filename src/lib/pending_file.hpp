// The file named on the command line, held for the page to take once.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace pexo::shell {

class PendingFile {
 public:
  explicit PendingFile(std::optional<std::string> path) : path_(std::move(path)) {}

  // The path text on the first call, none from then on.
  [[nodiscard]] std::optional<std::string> take() {
    const std::lock_guard lock(mutex_);
    std::optional<std::string> taken = std::move(path_);
    path_.reset();
    return taken;
  }

 private:
  std::mutex mutex_;
  std::optional<std::string> path_;
};

}  // namespace pexo::shell
