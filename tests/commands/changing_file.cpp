#include "tests/commands/changing_file.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <stdexcept>

namespace pexo::commands::test_support {

ChangeOnAccess::ChangeOnAccess(const std::string& path, Trigger trigger, off_t new_size) {
  // Opened before the watch starts, so that this open is not the reader's.
  writer_ = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  events_ = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (writer_ < 0 || events_ < 0 ||
      ::inotify_add_watch(events_, path.c_str(),
                          IN_OPEN | IN_ACCESS | IN_MODIFY | IN_CLOSE_NOWRITE) < 0) {
    throw std::runtime_error("cannot watch " + path);
  }
  watcher_ = std::thread([this, trigger, new_size] { watch(trigger, new_size); });
}

ChangeOnAccess::~ChangeOnAccess() {
  if (watcher_.joinable()) watcher_.join();
  ::close(events_);
  ::close(writer_);
}

bool ChangeOnAccess::reader_saw_change() {
  if (watcher_.joinable()) watcher_.join();
  return seen_;
}

void ChangeOnAccess::watch(Trigger trigger, off_t new_size) {
  const std::uint32_t wanted = trigger == Trigger::open ? IN_OPEN : IN_ACCESS;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  bool requested = false;
  bool changed = false;  // the change's own event has come: what follows came after it
  bool read_after = false;
  bool read_before = false;
  alignas(inotify_event) std::array<char, 4096> buffer{};
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd ready{events_, POLLIN, 0};
    if (::poll(&ready, 1, 100) <= 0) continue;
    const ssize_t got = ::read(events_, buffer.data(), buffer.size());
    if (got <= 0) continue;
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      if ((event->mask & IN_MODIFY) != 0) changed = requested;
      if ((event->mask & IN_ACCESS) != 0) (changed ? read_after : read_before) = true;
      if ((event->mask & IN_CLOSE_NOWRITE) != 0) {
        // A file cut to nothing has no data left to show in a read: the
        // change coming while the file was open must do.
        seen_ = changed && (read_after || !read_before || new_size == 0);
        return;
      }
      if (!requested && (event->mask & wanted) != 0) {
        // One call, so that no reader sees a length in between.
        requested = ::ftruncate(writer_, new_size) == 0;
      }
    }
  }
}

bool read_while_changing(const std::function<void()>& prepare, const std::string& path,
                         ChangeOnAccess::Trigger trigger, off_t new_size,
                         const std::function<void()>& read) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    prepare();
    ChangeOnAccess change(path, trigger, new_size);
    read();
    if (change.reader_saw_change()) return true;
  }
  return false;
}

std::string pattern_content(std::size_t size) {
  std::string content(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    content[i] = static_cast<char>((i * 2654435761U) >> 13U);
  }
  return content;
}

}  // namespace pexo::commands::test_support
