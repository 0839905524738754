// A fresh folder for one test, and running a check as an unprivileged user.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pexo::commands::test_support {

// A folder under /tmp that anyone may enter, removed with its content.
class TestFolder {
 public:
  TestFolder();
  ~TestFolder();
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;

  [[nodiscard]] const std::string& path() const { return path_; }
  [[nodiscard]] std::string path(std::string_view name) const;
  void write(std::string_view name, std::string_view content, unsigned mode = 0644) const;
  [[nodiscard]] std::string read(std::string_view name) const;
  // Names in the folder, sorted (temporary files would show here).
  [[nodiscard]] std::vector<std::string> entries(std::string_view sub = {}) const;

 private:
  std::string path_;
};

// Binds a Unix socket at `path` (the socket file stays after the socket closes).
void make_socket(const std::string& path);

// The file's whole content.
[[nodiscard]] std::string read_file(const std::string& path);

// Runs `body` in a child process and returns what it returned; a child that
// ends abnormally gives "child failed". For limits that must not touch the
// test process (RLIMIT_FSIZE).
[[nodiscard]] std::string in_child(const std::function<std::string()>& body);

// Runs `body` as a user without privileges: as the user "nobody" in a child
// process when the tests run as root (root may read and write anything),
// directly otherwise.
[[nodiscard]] std::string as_unprivileged(const std::function<std::string()>& body);

// Whether permission checks apply to as_unprivileged's body.
[[nodiscard]] bool running_as_root();

}  // namespace pexo::commands::test_support
