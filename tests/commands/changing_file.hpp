// A file that changes at a chosen moment of another's read, as a log being written or cut does.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <string>
#include <thread>

namespace pexo::commands::test_support {

// Holds back the next reader of a file at one moment (its open, or its
// second read) until the file's length has been set to `new_size` in one
// step: zeros when it grows, the old head when it shrinks. Every other open
// and read of the file goes on at once. Uses fanotify's permission events,
// which need root; available() tells whether they could be had.
class ChangeOnAccess {
 public:
  enum class Trigger { open, second_read };

  ChangeOnAccess(const std::string& path, Trigger trigger, off_t new_size);
  ChangeOnAccess(const ChangeOnAccess&) = delete;
  ChangeOnAccess& operator=(const ChangeOnAccess&) = delete;
  // Stops holding anyone back; the file is left as it is.
  ~ChangeOnAccess();

  [[nodiscard]] bool available() const { return watcher_.joinable(); }
  // Whether the change has been made (ask once the reader is done).
  [[nodiscard]] bool changed() const { return changed_; }

 private:
  void watch(Trigger trigger, off_t new_size);

  int writer_ = -1;
  int events_ = -1;
  int stop_ = -1;
  std::atomic<bool> changed_ = false;
  std::thread watcher_;
};

// Deterministic, position-dependent content of `size` bytes.
[[nodiscard]] std::string pattern_content(std::size_t size);

}  // namespace pexo::commands::test_support
