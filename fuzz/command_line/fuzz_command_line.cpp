// Scans arbitrary argument lists (the input split at line feeds; the first is
// the program's name) in a private folder holding the kinds of names a start
// can be given: regular files, one named like an option, one whose name is not
// UTF-8, a folder, a FIFO, and good, dangling and looping links. The scan must
// name exactly the first argument that is no option, is UTF-8, holds no NUL
// and names a regular file; the UTF-8 check must agree with a decoder that
// checks each code point's value.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "src/lib/command_line.hpp"
#include "src/lib/utf8.hpp"

namespace {

namespace fs = std::filesystem;

// RFC 3629 by value: the shortest form, no surrogate, nothing above U+10FFFF.
bool utf8_by_value(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 1;
    std::uint32_t value = lead;
    if ((lead & 0xE0U) == 0xC0U) {
      length = 2;
      value = lead & 0x1FU;
    } else if ((lead & 0xF0U) == 0xE0U) {
      length = 3;
      value = lead & 0x0FU;
    } else if ((lead & 0xF8U) == 0xF0U) {
      length = 4;
      value = lead & 0x07U;
    } else if (lead >= 0x80U) {
      return false;
    }
    if (text.size() - i < length) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0U) != 0x80U) return false;
      value = (value << 6) | (next & 0x3FU);
    }
    static constexpr std::uint32_t shortest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < shortest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
      return false;
    }
    i += length;
  }
  return true;
}

std::optional<std::string> expected_pending(const std::vector<std::string_view>& args) {
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg.starts_with('-') || !utf8_by_value(arg)) continue;
    if (arg.find('\0') != std::string_view::npos) continue;
    std::error_code error;
    if (fs::is_regular_file(fs::path(std::string(arg)), error)) return std::string(arg);
  }
  return std::nullopt;
}

fs::path folder;
int started_in = -1;  // the folder the fuzzer was started in, open

void remove_folder() {
  std::error_code error;
  fs::remove_all(folder, error);
}

// Relative arguments are taken against the current folder, so the scan runs in
// the private one; libFuzzer's own paths stay relative to where it started.
struct InFolder {
  InFolder() {
    if (::chdir(folder.c_str()) != 0) std::abort();
  }
  ~InFolder() {
    if (::fchdir(started_in) != 0) std::abort();
  }
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  std::string name = (fs::temp_directory_path() / "pexo-fuzz-command-line-XXXXXX").string();
  if (::mkdtemp(name.data()) == nullptr) std::abort();
  folder = name;
  std::atexit(remove_folder);
  for (const char* file : {"a.txt", "\xeb\xac\xb8\xec\x84\x9c.hwp", "-option.txt", "bad\xff.txt"}) {
    std::ofstream(folder / file) << "x";
  }
  fs::create_directory(folder / "dir");
  fs::create_symlink("a.txt", folder / "link");
  fs::create_symlink("missing", folder / "dangling");
  fs::create_symlink("loop", folder / "loop");
  if (::mkfifo((folder / "fifo").c_str(), 0600) != 0) std::abort();
  started_in = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (started_in < 0) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  if (pexo::shell::is_valid_utf8(input) != utf8_by_value(input)) std::abort();

  std::vector<std::string_view> args;
  std::size_t start = 0;
  while (start <= input.size()) {
    const std::size_t end = std::min(input.find('\n', start), input.size());
    args.push_back(input.substr(start, end - start));
    start = end + 1;
  }
  std::optional<std::string> found;
  std::optional<std::string> expected;
  std::optional<std::string> from_argv;
  {
    const InFolder in_folder;
    found = pexo::shell::scan_pending_file(args);
    expected = expected_pending(args);
    // The process's own vector cannot hold NUL bytes; without them it must agree.
    if (input.find('\0') == std::string_view::npos) {
      std::vector<std::string> owned(args.begin(), args.end());
      std::vector<const char*> argv;
      for (const auto& arg : owned) argv.push_back(arg.c_str());
      from_argv = pexo::shell::scan_pending_file(static_cast<int>(argv.size()), argv.data());
    } else {
      from_argv = found;
    }
  }
  if (found != expected || from_argv != found) std::abort();
  return 0;
}
