/*
 * Turns paths into the form the system will act on, in three layers. normal_absolute normalises as
 * text. resolve_path asks realpath for progressively shorter prefixes until one exists, then
 * appends the missing tail as text. open_parent_errno and open_without_links descend from "/" with
 * openat and O_NOFOLLOW, so any link met on the way fails the open. Every layer splits paths with
 * raw_components.
 */
#include "framework/plugins/path_resolution.hpp"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>
#include <system_error>

namespace pexo::fw::plugins {
namespace {

struct Free {
  void operator()(char* text) const { ::free(text); }
};

std::string join(const std::vector<std::string>& components, std::size_t count) {
  std::string path;
  // The first `count` components as an absolute path; e.g. {"a","b"} with count 1 gives "/a", and
  // count 0 gives "/".
  for (std::size_t i = 0; i < count; ++i) path += "/" + components[i];
  return path.empty() ? "/" : path;
}

// Splits without dropping "." and "..": the kernel gives them meaning.
std::vector<std::string> raw_components(std::string_view path) {
  std::vector<std::string> components;
  std::size_t at = 0;
  while (at < path.size()) {
    const std::size_t end = path.find('/', at);
    const std::size_t stop = end == std::string_view::npos ? path.size() : end;
    // Empty pieces from "//" or a trailing "/" are skipped: "/a//b/" gives {"a","b"}.
    if (stop > at) components.emplace_back(path.substr(at, stop - at));
    at = stop + 1;
  }
  return components;
}

void append_textually(std::string& path, const std::string& component) {
  if (component == ".") return;
  if (component == "..") {
    const std::size_t slash = path.rfind('/');
    // rfind finds the last "/"; at position 0 the result is "/", so "/a/.." and "/.." both stay at
    // "/".
    path.resize(slash == 0 ? 1 : slash);
    return;
  }
  // Avoids "//" when appending to the root.
  if (path != "/") path += '/';
  path += component;
}

}  // namespace

Error system_error(std::string_view what, std::string_view path, int error_number) {
  return Error{std::string(what) + " " + std::string(path) + ": " +
               std::generic_category().message(error_number)};
}

std::expected<std::string, Error> normal_absolute(std::string_view path) {
  // A NUL would cut the path short once it reaches a C call.
  if (path.find('\0') != std::string_view::npos) {
    return std::unexpected(Error{"the path holds a NUL character"});
  }
  if (!path.starts_with('/')) {
    return std::unexpected(Error{"the path must be absolute: \"" + std::string(path) + "\""});
  }
  std::string normal = "/";
  for (const auto& component : raw_components(path)) append_textually(normal, component);
  return normal;
}

std::vector<std::string> path_components(std::string_view path) {
  return raw_components(path);
}

std::expected<std::string, Error> resolve_path(std::string_view path) {
  if (!path.starts_with('/') || path.find('\0') != std::string_view::npos) {
    return std::unexpected(Error{"the path must be absolute: \"" + std::string(path) + "\""});
  }
  const std::vector<std::string> components = raw_components(path);
  // count runs from the whole path down to zero components, so the first prefix realpath accepts
  // is the longest existing one.
  for (std::size_t count = components.size() + 1; count-- > 0;) {
    const std::string prefix = join(components, count);
    // Cleared so that the errno test below reads what realpath set.
    errno = 0;
    const std::unique_ptr<char, Free> real(::realpath(prefix.c_str(), nullptr));
    if (!real) {
      // A missing prefix just means trying one component fewer; other errors such as permission or
      // a link loop fail at once.
      if (errno == ENOENT) continue;
      return std::unexpected(system_error("cannot resolve", path, errno));
    }
    std::string resolved = real.get();
    // realpath said the next name does not exist, but if lstat finds it, it is a link whose target
    // is missing.
    if (count < components.size()) {
      const std::string& missing = components[count];
      struct stat link {};
      const std::string candidate = (resolved == "/" ? "" : resolved) + "/" + missing;
      if (missing != "." && missing != ".." && ::lstat(candidate.c_str(), &link) == 0) {
        return std::unexpected(
            Error{"the path leads through a link that points nowhere: " + std::string(path)});
      }
    }
    for (std::size_t i = count; i < components.size(); ++i) {
      // Below a name that does not exist the system cannot climb back with
      // "..": it refuses the path, and so do we, rather than take the ".."
      // back as text and land beside the missing name on whatever is there.
      if (i > count && components[i] == "..") {
        return std::unexpected(system_error("cannot resolve", path, ENOENT));
      }
      append_textually(resolved, components[i]);
    }
    return resolved;
  }
  // Reached only if even "/" could not be resolved.
  return std::unexpected(system_error("cannot resolve", path, ENOENT));
}

std::expected<UniqueFd, int> open_parent_errno(std::string_view resolved) {
  const std::vector<std::string> components = raw_components(resolved);
  UniqueFd folder(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!folder) return std::unexpected(errno);
  // Every component but the last must be a real directory; a link there makes openat fail under
  // O_NOFOLLOW.
  for (std::size_t i = 0; i + 1 < components.size(); ++i) {
    UniqueFd next(::openat(folder.get(), components[i].c_str(),
                           O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next) return std::unexpected(errno);
    folder = std::move(next);
  }
  return folder;
}

std::expected<UniqueFd, Error> open_parent_without_links(std::string_view resolved) {
  auto folder = open_parent_errno(resolved);
  if (!folder) return std::unexpected(system_error("cannot open", resolved, folder.error()));
  return std::move(*folder);
}

std::expected<UniqueFd, Error> open_without_links(std::string_view resolved, int flags) {
  const std::vector<std::string> components = raw_components(resolved);
  // "/" has no parent to walk from, so it is opened directly with the caller's flags.
  if (components.empty()) {
    UniqueFd root(::open("/", flags | O_CLOEXEC));
    if (!root) return std::unexpected(system_error("cannot open", resolved, errno));
    return root;
  }
  auto parent = open_parent_without_links(resolved);
  if (!parent) return std::unexpected(std::move(parent.error()));
  UniqueFd file(::openat(parent->get(), components.back().c_str(), flags | O_NOFOLLOW | O_CLOEXEC));
  if (!file) return std::unexpected(system_error("cannot open", resolved, errno));
  return file;
}

}  // namespace pexo::fw::plugins
