// What the tests read about the program's processes from /proc: resident memory and the
// engine's web processes below the program.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace pexo::e2e_faults {

struct Memory {
  std::uint64_t resident_kib = 0;  // VmRSS
  std::uint64_t peak_kib = 0;      // VmHWM
};

// None once the process has gone.
[[nodiscard]] std::optional<Memory> memory_of(pid_t pid);

// Every process below `ancestor` (children, their children, ...) whose command
// name (/proc/PID/comm, cut at 15 bytes by the system) is `name`.
[[nodiscard]] std::vector<pid_t> descendants_named(pid_t ancestor, std::string_view name);

// The name the engine's web process shows in /proc.
inline constexpr std::string_view web_process_name = "WebKitWebProces";

}  // namespace pexo::e2e_faults
