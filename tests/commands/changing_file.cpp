/*
 * Implements ChangeOnAccess on top of a fanotify group that is marked for open and read permission
 * events on one file. The constructor opens a writer, sets the mark and starts a watcher thread.
 * That thread allows every event, and when the chosen moment comes it first sets the file's length
 * through the writer. The destructor wakes the thread through an eventfd, joins it, then closes
 * the descriptors. pattern_content makes file content that depends on each byte's position.
 */
#include "tests/commands/changing_file.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/fanotify.h>
#include <unistd.h>

#include <array>
#include <cstdint>

namespace pexo::commands::test_support {

ChangeOnAccess::ChangeOnAccess(const std::string& path, Trigger trigger, off_t new_size) {
  // Opened before the mark is set, so that this open holds nobody back.
  writer_ = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  events_ = ::fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY | O_CLOEXEC);
  stop_ = ::eventfd(0, EFD_CLOEXEC);
  if (writer_ < 0 || events_ < 0 || stop_ < 0 ||
      ::fanotify_mark(events_, FAN_MARK_ADD, FAN_OPEN_PERM | FAN_ACCESS_PERM, AT_FDCWD,
                      path.c_str()) != 0) {
    // On any failure no thread starts, so available() reports false and the destructor only closes
    // the descriptors that did open.
    return;
  }
  watcher_ = std::thread([this, trigger, new_size] { watch(trigger, new_size); });
}

ChangeOnAccess::~ChangeOnAccess() {
  if (watcher_.joinable()) {
    const std::uint64_t one = 1;
    (void)::write(stop_, &one, sizeof one);
    watcher_.join();
  }
  // Closing the group lets through whatever it still held.
  for (const int fd : {events_, stop_, writer_}) {
    if (fd >= 0) ::close(fd);
  }
}

void ChangeOnAccess::watch(Trigger trigger, off_t new_size) {
  int reads = 0;
  // Aligned so that the buffer can be read as fanotify_event_metadata records.
  alignas(fanotify_event_metadata) std::array<char, 4096> buffer{};
  for (;;) {
    std::array<pollfd, 2> ready{{{events_, POLLIN, 0}, {stop_, POLLIN, 0}}};
    // A failed poll, such as one cut short by a signal, is simply tried again.
    if (::poll(ready.data(), ready.size(), -1) < 0) continue;
    if ((ready[1].revents & POLLIN) != 0) return;
    const ssize_t got = ::read(events_, buffer.data(), buffer.size());
    if (got <= 0) continue;
    auto* event = reinterpret_cast<fanotify_event_metadata*>(buffer.data());
    for (ssize_t left = got; FAN_EVENT_OK(event, left); event = FAN_EVENT_NEXT(event, left)) {
      // reads goes up only for read events and only under second_read, because the && stops
      // evaluation first. It counts reads from any process, not just the reader under test.
      const bool moment =
          (trigger == Trigger::open && (event->mask & FAN_OPEN_PERM) != 0) ||
          (trigger == Trigger::second_read && (event->mask & FAN_ACCESS_PERM) != 0 && ++reads == 2);
      if (moment && !changed_) {
        // One call, so that no reader sees a length in between.
        changed_ = ::ftruncate(writer_, new_size) == 0;
      }
      // Every event is allowed, also those after the change. The event's own descriptor is closed
      // so that it does not leak.
      const fanotify_response allow{event->fd, FAN_ALLOW};
      (void)::write(events_, &allow, sizeof allow);
      if (event->fd >= 0) ::close(event->fd);
    }
  }
}

std::string pattern_content(std::size_t size) {
  std::string content(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    // The index is multiplied and shifted, and the cast keeps the low 8 bits. For example, i = 1
    // gives 2654435761 >> 13 = 324027, which is stored as 187.
    content[i] = static_cast<char>((i * 2654435761U) >> 13U);
  }
  return content;
}

}  // namespace pexo::commands::test_support
