// A file that another thread changes the moment a reader opens or first reads it,
// as a log being written or cut does.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <thread>

namespace pexo::commands::test_support {

class ChangeOnAccess {
 public:
  enum class Trigger { open, first_read };

  // Watches the file at `path` (which must exist) and, when the next reader
  // opens it or first reads from it, sets its length to `new_size` in one
  // step: zeros when it grows, the old head when it shrinks.
  ChangeOnAccess(const std::string& path, Trigger trigger, off_t new_size);
  ChangeOnAccess(const ChangeOnAccess&) = delete;
  ChangeOnAccess& operator=(const ChangeOnAccess&) = delete;
  ~ChangeOnAccess();

  // Waits until the reader has closed the file (at most 20 seconds), then
  // tells whether the reader cannot have missed the change: it came while the
  // file was open and either some read after it returned data or nothing was
  // read at all (the reader then judged the file by its size alone). A file
  // cut to nothing only needs the change to come while it was open.
  [[nodiscard]] bool reader_saw_change();

 private:
  void watch(Trigger trigger, off_t new_size);

  int writer_ = -1;
  int events_ = -1;
  bool seen_ = false;
  std::thread watcher_;
};

// Runs `read`, which reads the file at `path` once, while that file changes
// as ChangeOnAccess does; `prepare` writes the file afresh first. Tries again
// (up to five times) when the reader was done before the change came; false
// when it never came in time.
[[nodiscard]] bool read_while_changing(const std::function<void()>& prepare,
                                       const std::string& path, ChangeOnAccess::Trigger trigger,
                                       off_t new_size, const std::function<void()>& read);

// Deterministic, position-dependent content of `size` bytes.
[[nodiscard]] std::string pattern_content(std::size_t size);

}  // namespace pexo::commands::test_support
