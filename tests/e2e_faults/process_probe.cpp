/*
 * Reads what the tests need about the program's processes straight from /proc. memory_of pulls
 * resident and peak memory out of a process's status file. descendants_named scans every numeric
 * /proc entry once, building a parent table and a name table, then walks each matching process's
 * parent chain up towards the ancestor. No state is kept between calls: each call reads /proc
 * afresh, and a process that ends mid-scan is simply left out.
 */
#include "process_probe.hpp"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace pexo::e2e_faults {
namespace {

// Matches the first "field:" in the status text and reads the unsigned number after it. For
// "VmRSS:     12345 kB" the stream skips the spaces, reads 12345 and stops at " kB". A missing
// field or a missing number gives none.
std::optional<std::uint64_t> kib_field(const std::string& status, std::string_view field) {
  const auto at = status.find(std::string(field) + ":");
  if (at == std::string::npos) return std::nullopt;
  std::istringstream rest(status.substr(at + field.size() + 1));
  std::uint64_t value = 0;
  if (!(rest >> value)) return std::nullopt;
  return value;
}

// A file that cannot be opened, such as that of a process that has ended, yields "".
std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The parent's pid from /proc/PID/stat: the command name in parentheses may
// hold spaces and parentheses itself, so the fields count from the last ")".
std::optional<pid_t> parent_of(const std::filesystem::path& process) {
  const std::string stat = read_text(process / "stat");
  const auto close = stat.rfind(')');
  // Needs at least ") S P" after the last parenthesis; substr(close + 2) skips ") ". For "123 (a
  // b) S 1 ..." this reads state "S" and parent 1.
  if (close == std::string::npos || close + 4 >= stat.size()) return std::nullopt;
  std::istringstream fields(stat.substr(close + 2));
  std::string state;
  pid_t parent = 0;
  if (!(fields >> state >> parent)) return std::nullopt;
  return parent;
}

}  // namespace

std::optional<Memory> memory_of(pid_t pid) {
  const std::string status = read_text("/proc/" + std::to_string(pid) + "/status");
  const auto resident = kib_field(status, "VmRSS");
  const auto peak = kib_field(status, "VmHWM");
  // A process that has ended leaves the status text empty, so both fields are missing and the
  // result is none.
  if (!resident || !peak) return std::nullopt;
  return Memory{*resident, *peak};
}

std::vector<pid_t> descendants_named(pid_t ancestor, std::string_view name) {
  std::map<pid_t, pid_t> parents;
  std::map<pid_t, std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string file = entry.path().filename().string();
    pid_t pid = 0;
    // The whole entry name must parse as a number, so entries such as "self" or "123abc" are
    // skipped.
    const auto [end, fault] = std::from_chars(file.data(), file.data() + file.size(), pid);
    if (fault != std::errc() || end != file.data() + file.size()) continue;
    const auto parent = parent_of(entry.path());
    if (!parent) continue;  // gone meanwhile
    parents[pid] = *parent;
    std::string comm = read_text(entry.path() / "comm");
    // comm ends in a newline, which would otherwise never compare equal to `name`.
    if (!comm.empty() && comm.back() == '\n') comm.pop_back();
    names[pid] = std::move(comm);
  }
  std::vector<pid_t> found;
  for (const auto& [pid, parent] : parents) {
    if (names[pid] != name) continue;
    // Up the chain; a pid reused meanwhile cannot make a loop longer than the table.
    pid_t up = parent;
    // Stops at pid 1 or 0, at the ancestor, or after as many steps as the table has entries. A
    // parent missing from the table turns `up` into 0, which ends the walk without a match.
    for (std::size_t steps = 0; up > 1 && up != ancestor && steps < parents.size(); ++steps) {
      const auto next = parents.find(up);
      up = next == parents.end() ? 0 : next->second;
    }
    if (up == ancestor) found.push_back(pid);
  }
  return found;
}

}  // namespace pexo::e2e_faults
