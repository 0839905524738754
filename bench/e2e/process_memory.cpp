/*
 * Reads process memory and the process tree from /proc. memory_of takes the current and peak
 * resident sizes from /proc/PID/status. web_process_of scans every /proc/PID/stat for each
 * process's name and parent. It keeps the processes named like a WebKit web process whose chain of
 * parents reaches the given pid, and returns the one with the highest peak.
 */
#include "process_memory.hpp"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace pexo::bench {
namespace {

// The value in kB of a "Name:   1234 kB" line of /proc/PID/status.
std::optional<std::int64_t> field_kib(const std::string& status, std::string_view name) {
  // Takes the first "Name:" in the text, skips spaces and tabs, and parses the integer. For
  // example, "VmRSS:\t  1234 kB" gives 1234. The unit after the number is not read.
  const std::size_t at = status.find(std::string(name) + ":");
  if (at == std::string::npos) return std::nullopt;
  std::size_t begin = at + name.size() + 1;
  while (begin < status.size() && (status[begin] == ' ' || status[begin] == '\t')) ++begin;
  std::int64_t value = 0;
  const auto [end, error] =
      std::from_chars(status.data() + begin, status.data() + status.size(), value);
  if (error != std::errc()) return std::nullopt;
  return value;
}

// An unreadable path gives an empty string, which callers see as missing fields.
std::string read_text(const std::filesystem::path& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

struct ProcessEntry {
  pid_t parent = 0;
  std::string name;
};

// Name and parent of every process, from /proc/PID/stat: "pid (name) state ppid ...".
std::map<pid_t, ProcessEntry> all_processes() {
  std::map<pid_t, ProcessEntry> processes;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    pid_t pid = 0;
    // Only numeric entries of /proc are processes; "self" and the rest are skipped.
    if (std::from_chars(name.data(), name.data() + name.size(), pid).ec != std::errc()) continue;
    const std::string stat = read_text(entry.path() / "stat");
    const std::size_t open = stat.find('(');
    // rfind, because a process name may itself contain ')'. Close + 4 must still be inside the
    // text, to step past ") S ".
    const std::size_t close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close + 4 > stat.size())
      continue;
    ProcessEntry process;
    process.name = stat.substr(open + 1, close - open - 1);
    const char* begin = stat.data() + close + 4;  // past ") S "
    // A parent that does not parse stays 0, which ends the walk up in web_process_of.
    std::from_chars(begin, stat.data() + stat.size(), process.parent);
    processes[pid] = process;
  }
  return processes;
}

}  // namespace

// Both fields are needed. A process gone between listing and reading gives an empty status and so
// none.
std::optional<Memory> memory_of(pid_t pid) {
  const std::string status = read_text("/proc/" + std::to_string(pid) + "/status");
  const auto rss = field_kib(status, "VmRSS");
  const auto peak = field_kib(status, "VmHWM");
  if (!rss || !peak) return std::nullopt;
  return Memory{*rss, *peak};
}

std::optional<pid_t> web_process_of(pid_t pid) {
  const auto processes = all_processes();
  std::optional<pid_t> best;
  std::int64_t best_peak = -1;
  for (const auto& [candidate, entry] : processes) {
    // The kernel truncates the name to 15 characters, so "WebKitWebProcess" appears without its
    // last letter.
    if (entry.name != "WebKitWebProces") continue;  // the kernel keeps 15 characters
    bool descends = false;
    // Walks up through parents, stopping at pid 1, at a parent not in the snapshot, or after 64
    // steps, so a cycle in a changing snapshot cannot loop forever.
    for (pid_t up = entry.parent, steps = 0; up > 1 && steps < 64; ++steps) {
      if (up == pid) {
        descends = true;
        break;
      }
      const auto parent = processes.find(up);
      if (parent == processes.end()) break;
      up = parent->second.parent;
    }
    if (!descends) continue;
    const auto memory = memory_of(candidate);
    // Strict comparison: on equal peaks, the lowest pid, met first in the ordered map, is kept.
    if (memory && memory->peak_kib > best_peak) {
      best = candidate;
      best_peak = memory->peak_kib;
    }
  }
  return best;
}

}  // namespace pexo::bench
