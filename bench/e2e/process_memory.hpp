// Resident memory of a process and of the web process it started, read from /proc.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>

namespace pexo::bench {

struct Memory {
  std::int64_t rss_kib = 0;   // VmRSS: resident now
  std::int64_t peak_kib = 0;  // VmHWM: the most resident since the process started
};

// The memory of `pid`, none when it cannot be read (the process is gone).
[[nodiscard]] std::optional<Memory> memory_of(pid_t pid);

// The web process among the descendants of `pid` (WebKit names it
// "WebKitWebProcess"; a sandbox puts launchers between them); the one with
// the highest peak when there are several; none when there is none yet.
[[nodiscard]] std::optional<pid_t> web_process_of(pid_t pid);

}  // namespace pexo::bench
