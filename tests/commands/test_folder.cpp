/*
 * Gives each test its own temporary folder under /tmp and helpers for it: joined paths, file
 * writes with a chosen mode, whole-file reads and sorted listings. The destructor gives the owner
 * back all permissions on the folder and every subfolder before removing everything, so tests that
 * take permissions away still leave nothing behind. Free helpers bind a Unix socket file, read a
 * file, run a callback in a forked child and pass its string back through a pipe, and, under root,
 * run a callback in such a child after switching to user and group 65534 with no supplementary
 * groups.
 */
#include "tests/commands/test_folder.hpp"

#include <fcntl.h>
#include <grp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace pexo::commands::test_support {

TestFolder::TestFolder() {
  // mkdtemp rewrites the trailing six X characters in place, so the buffer must be writable and
  // end in exactly "XXXXXX".
  std::string pattern = "/tmp/pexo-commands-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  ::chmod(path_.c_str(), 0755);
}

TestFolder::~TestFolder() {
  // Tests take permissions away; give them back so that everything goes.
  std::error_code error;
  // Bits are added, not replaced, and errors go to `error`, so the destructor never throws.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, error);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(path_, error)) {
    // The iterator yields a directory before descending into it, so restoring its owner bits here
    // lets the next step enter it; symlinks are left alone so nothing outside the folder changes.
    if (entry.is_directory(error) && !entry.is_symlink(error)) {
      std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, error);
    }
  }
  std::filesystem::remove_all(path_, error);
}

std::string TestFolder::path(std::string_view name) const {
  // The name is appended as given: "a/b" reaches a subfolder, and an empty name gives a trailing
  // slash.
  return path_ + "/" + std::string(name);
}

void TestFolder::write(std::string_view name, std::string_view content, unsigned mode) const {
  const std::string file = path(name);
  {
    // The inner scope closes the stream before chmod, and chmod sets the exact mode whatever the
    // umask or an earlier file allowed.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out) throw std::runtime_error("cannot write " + file);
  }
  ::chmod(file.c_str(), static_cast<mode_t>(mode));
}

std::string TestFolder::read(std::string_view name) const {
  return read_file(path(name));
}

std::vector<std::string> TestFolder::entries(std::string_view sub) const {
  std::vector<std::string> names;
  // An empty `sub` lists the folder itself; a missing folder makes directory_iterator throw.
  const std::string folder = sub.empty() ? path_ : path(sub);
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  // Sorted so results do not depend on the order the file system returns entries.
  std::sort(names.begin(), names.end());
  return names;
}

void make_socket(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // sun_path must also hold the terminating null, which the copy below includes.
  if (path.size() >= sizeof address.sun_path) throw std::runtime_error("socket path too long");
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket failed");
  // bind creates the socket file; closing right after leaves that file on disk.
  const int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  ::close(fd);
  if (bound != 0) throw std::runtime_error("cannot bind " + path);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

std::string in_child(const std::function<std::string()>& body) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return "pipe failed";
  const pid_t child = ::fork();
  if (child < 0) return "fork failed";
  if (child == 0) {
    ::close(pipe_fds[0]);
    // The body runs in the child, so limits or user changes it makes end with the child.
    const std::string result = body();
    std::size_t done = 0;
    while (done < result.size()) {
      const ssize_t wrote = ::write(pipe_fds[1], result.data() + done, result.size() - done);
      // _exit rather than exit, so the forked copy runs no static destructors and flushes no stdio
      // buffers inherited from the test process.
      if (wrote <= 0) ::_exit(1);
      done += static_cast<std::size_t>(wrote);
    }
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  std::string result;
  char buffer[4096];
  // The parent closed its write end above; otherwise read would never see end of file.
  for (;;) {
    const ssize_t got = ::read(pipe_fds[0], buffer, sizeof buffer);
    if (got <= 0) break;
    result.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // A write failure or abnormal end discards any partial result.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child failed";
  return result;
}

bool running_as_root() {
  return ::geteuid() == 0;
}

std::string as_unprivileged(const std::function<std::string()>& body) {
  if (!running_as_root()) return body();
  return in_child([&]() -> std::string {
    constexpr uid_t nobody = 65534;
    // setgroups and setgid need root, so they must come before setuid gives it up.
    if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0) {
      return "cannot drop privileges";
    }
    return body();
  });
}

}  // namespace pexo::commands::test_support
