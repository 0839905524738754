/*
 * Carries out the fs page commands with POSIX calls on descriptors. A path is opened once through
 * the path_resolution helpers, and later steps work relative to that descriptor (fstatat, mkdirat,
 * openat with O_NOFOLLOW) rather than by path text. Every read is bounded by read_limit. read_file
 * takes in a whole file. LineReader keeps a buffer it refills in chunks and cuts lines out of it.
 * LineReaders holds the open readers in a map keyed by id, each tagged with its window and given
 * its own mutex, so a read does not hold the map's lock.
 */
#include "framework/plugins/fs_commands.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "framework/plugins/path_resolution.hpp"

namespace pexo::fw::plugins::fs {
namespace {

struct CloseDir {
  // The deleter that lets unique_ptr close a DIR stream.
  void operator()(DIR* dir) const { ::closedir(dir); }
};

// A regular file opened for reading. O_NONBLOCK keeps a FIFO or a device
// from holding the worker in open(); the type is checked before any read.
std::expected<UniqueFd, Error> open_regular(const std::string& resolved) {
  auto file = open_without_links(resolved, O_RDONLY | O_NONBLOCK);
  if (!file) return std::unexpected(std::move(file.error()));
  struct stat info {};
  if (::fstat(file->get(), &info) != 0) {
    return std::unexpected(system_error("cannot read", resolved, errno));
  }
  if (!S_ISREG(info.st_mode)) {
    return std::unexpected(Error{"not a regular file: " + resolved});
  }
  // O_NONBLOCK is cleared once the file is known to be regular, so that later reads block
  // normally.
  const int flags = ::fcntl(file->get(), F_GETFL);
  if (flags < 0 || ::fcntl(file->get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
    return std::unexpected(system_error("cannot read", resolved, errno));
  }
  return file;
}

// Appends up to `room` bytes; 0 at the end of the file.
std::expected<std::size_t, Error> read_some(int fd, std::string& into, std::size_t room,
                                            const std::string& path) {
  const std::size_t old = into.size();
  // The string is grown first so that read writes straight into it, then cut back to the count
  // actually read.
  into.resize(old + room);
  for (;;) {
    const ssize_t got = ::read(fd, into.data() + old, room);
    if (got >= 0) {
      into.resize(old + static_cast<std::size_t>(got));
      return static_cast<std::size_t>(got);
    }
    // A read interrupted by a signal is retried. Any other failure restores the original size
    // before the error is returned.
    if (errno != EINTR) {
      into.resize(old);
      return std::unexpected(system_error("cannot read", path, errno));
    }
  }
}

Error too_large(const std::string& path) {
  return Error{"the file is larger than " + std::to_string(read_limit) + " bytes: " + path};
}

}  // namespace

std::expected<bool, Error> exists(const std::string& resolved) {
  auto parent = open_parent_errno(resolved);
  if (!parent) {
    // A missing parent, or a parent component that is not a folder, means the path cannot exist.
    // That is answered false, not reported as an error.
    if (parent.error() == ENOENT || parent.error() == ENOTDIR) return false;
    return std::unexpected(system_error("cannot look at", resolved, parent.error()));
  }
  const auto components = path_components(resolved);
  // A path with no components names the root, which exists.
  if (components.empty()) return true;
  struct stat info {};
  // The last component is not followed, so a symbolic link counts as existing even if its target
  // is missing.
  if (::fstatat(parent->get(), components.back().c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
    return true;
  }
  if (errno == ENOENT || errno == ENOTDIR) return false;
  return std::unexpected(system_error("cannot look at", resolved, errno));
}

std::expected<void, Error> mkdir(const std::string& resolved, bool recursive) {
  const auto components = path_components(resolved);
  // The root cannot be created, so an empty component list is reported as already existing.
  if (components.empty()) return std::unexpected(system_error("cannot create", resolved, EEXIST));
  UniqueFd folder(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!folder) return std::unexpected(system_error("cannot open", "/", errno));
  for (std::size_t i = 0; i < components.size(); ++i) {
    const bool last = i + 1 == components.size();
    const char* name = components[i].c_str();
    if (last || recursive) {
      // Without recursive, only the last component is created, and EEXIST is accepted only for the
      // folders above it. For example, "/a/b/c" with "/a/b" present creates c, but fails if c
      // already exists. With recursive, EEXIST is accepted everywhere.
      if (::mkdirat(folder.get(), name, 0777) != 0 && !(errno == EEXIST && (recursive || !last))) {
        return std::unexpected(system_error("cannot create", resolved, errno));
      }
    }
    if (last) break;
    // Each step opens the next folder relative to the current one without following links, so a
    // symbolic link among the parents makes the call fail.
    UniqueFd next(::openat(folder.get(), name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next) return std::unexpected(system_error("cannot create", resolved, errno));
    folder = std::move(next);
  }
  if (recursive) {
    // An existing folder is fine; an existing file of that name is not.
    struct stat info {};
    // Because EEXIST was accepted for the last component, it is checked here to be a folder and
    // not a file.
    if (::fstatat(folder.get(), components.back().c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISDIR(info.st_mode)) {
      return std::unexpected(system_error("cannot create", resolved, EEXIST));
    }
  }
  return {};
}

std::expected<nlohmann::json, Error> read_dir(const std::string& resolved) {
  auto opened = open_without_links(resolved, O_RDONLY | O_DIRECTORY);
  if (!opened) return std::unexpected(std::move(opened.error()));
  const int fd = opened->get();
  // fdopendir takes over the descriptor only on success. It is released after that check, so on
  // failure the UniqueFd still closes it.
  std::unique_ptr<DIR, CloseDir> dir(::fdopendir(fd));
  if (!dir) return std::unexpected(system_error("cannot read", resolved, errno));
  (void)opened->release();  // the DIR owns it now

  struct Item {
    std::string name;
    bool directory, file, link;
  };
  std::vector<Item> items;
  // errno is reset because readdir returns null both at the end and on an error.
  errno = 0;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    unsigned char type = entry->d_type;
    // Some file systems report DT_UNKNOWN, and then the type is looked up relative to the folder's
    // descriptor. If that lookup fails, all three flags come out false.
    if (type == DT_UNKNOWN) {
      struct stat info {};
      if (::fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0) {
        type = S_ISDIR(info.st_mode)   ? DT_DIR
               : S_ISREG(info.st_mode) ? DT_REG
               : S_ISLNK(info.st_mode) ? DT_LNK
                                       : DT_UNKNOWN;
      }
    }
    items.push_back({name, type == DT_DIR, type == DT_REG, type == DT_LNK});
  }
  if (errno != 0) return std::unexpected(system_error("cannot read", resolved, errno));
  // Entries are sorted by byte-wise comparison of their names.
  std::ranges::sort(items, {}, &Item::name);
  nlohmann::json list = nlohmann::json::array();
  for (const auto& item : items) {
    list.push_back({{"name", item.name},
                    {"isDirectory", item.directory},
                    {"isFile", item.file},
                    {"isSymlink", item.link}});
  }
  return list;
}

std::expected<std::string, Error> read_file(const std::string& resolved) {
  auto file = open_regular(resolved);
  if (!file) return std::unexpected(std::move(file.error()));
  std::string bytes;
  // At most one byte past the limit is read: a file that grows while it is
  // read is refused, not read without bound.
  for (;;) {
    // Each read asks for at most 1 MiB and never more than one byte past the limit in total. For
    // example, with exactly read_limit bytes already read, room is 1. A byte arriving then makes
    // the file too large.
    const std::size_t room = std::min<std::size_t>(read_limit + 1 - bytes.size(), 1U << 20);
    auto got = read_some(file->get(), bytes, room, resolved);
    if (!got) return std::unexpected(std::move(got.error()));
    if (*got == 0) break;
    if (bytes.size() > read_limit) return std::unexpected(too_large(resolved));
  }
  return bytes;
}

std::expected<LineReader, Error> LineReader::open(const std::string& resolved) {
  auto file = open_regular(resolved);
  if (!file) return std::unexpected(std::move(file.error()));
  return LineReader(std::move(*file), resolved);
}

std::expected<std::optional<std::string>, Error> LineReader::next() {
  for (;;) {
    const std::size_t newline = buffer_.find('\n', start_);
    if (newline != std::string::npos || end_) {
      // At the end of the file with nothing left, the answer is none. A last line with no "\n" is
      // still returned.
      if (newline == std::string::npos && start_ >= buffer_.size()) return std::nullopt;
      const std::size_t stop = newline == std::string::npos ? buffer_.size() : newline;
      std::string line = buffer_.substr(start_, stop - start_);
      if (line.ends_with('\r')) line.pop_back();
      start_ = newline == std::string::npos ? buffer_.size() : newline + 1;
      return line;
    }
    // A partial line that already exceeds the limit is refused before any more is read.
    if (buffer_.size() - start_ > read_limit) {
      return std::unexpected(
          Error{"a line is longer than " + std::to_string(read_limit) + " bytes: " + path_});
    }
    // Consumed bytes are dropped before refilling, so the buffer holds only the current partial
    // line plus the new chunk.
    buffer_.erase(0, start_);
    start_ = 0;
    auto got = read_some(fd_.get(), buffer_, 64 * 1024, path_);
    if (!got) return std::unexpected(std::move(got.error()));
    // The loop runs once more after end_ is set, to hand out whatever remains.
    if (*got == 0) end_ = true;
  }
}

std::expected<std::uint64_t, Error> LineReaders::add(std::uint64_t window, LineReader reader) {
  const std::lock_guard lock(mutex_);
  // At most max_open readers, 64, are open at once across all windows.
  if (readers_.size() >= max_open) {
    return std::unexpected(Error{"too many files are open for reading lines (at most " +
                                 std::to_string(max_open) + ")"});
  }
  // Ids start at 1 and only ever increase, so a closed reader's id is never reused.
  const std::uint64_t id = next_id_++;
  readers_.emplace(id, Entry{window, std::make_shared<std::mutex>(),
                             std::make_shared<LineReader>(std::move(reader))});
  return id;
}

std::expected<std::optional<std::string>, Error> LineReaders::next(std::uint64_t window,
                                                                   std::uint64_t id) {
  Entry entry;
  {
    const std::lock_guard lock(mutex_);
    const auto found = readers_.find(id);
    // A reader that belongs to another window is answered as if its id were unknown.
    if (found == readers_.end() || found->second.window != window) {
      return std::unexpected(
          Error{"no open file for reading lines has the id " + std::to_string(id)});
    }
    // The entry is copied, sharing its mutex and reader, so the map's lock is released before the
    // read. An erase in the meantime does not destroy a reader that is still being read.
    entry = found->second;
  }
  std::expected<std::optional<std::string>, Error> line;
  {
    // busy makes concurrent next calls on the same reader take turns.
    const std::lock_guard reading(*entry.busy);
    line = entry.reader->next();
  }
  // An error or the end of the file closes the reader. A later call with the same id is then
  // answered as unknown.
  if (!line || !*line) {
    const std::lock_guard lock(mutex_);
    readers_.erase(id);
  }
  return line;
}

}  // namespace pexo::fw::plugins::fs
