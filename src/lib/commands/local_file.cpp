#include "src/lib/commands/local_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "base64/base64.hpp"
#include "src/lib/commands/huge_pages.hpp"
#include "src/lib/commands/local_file_json.hpp"
#include "src/lib/commands/system_error_text.hpp"
#include "src/lib/commands/unique_fd.hpp"
#include "src/lib/commands/utf8_decode.hpp"

namespace pexo::commands {

// Puts together a record from a JSON text that holds its Base64 content
// between file_record_head() and file_record_tail.
class LocalFileBuilder {
 public:
  static LocalFile adopt(std::string name, std::uint64_t size, std::string json,
                         std::size_t head_size) {
    const std::size_t base64_size = json.size() - head_size - file_record_tail.size();
    return LocalFile(std::move(name), size, std::move(json), head_size, base64_size);
  }
};

namespace {

constexpr std::string_view not_a_file_text = "파일이 아닙니다.";
constexpr std::string_view too_large_text = "파일이 너무 큽니다. 최대 50MB까지 열 수 있습니다.";

std::unexpected<std::string> open_failure(int errnum) {
  return std::unexpected("파일을 열 수 없습니다: " + system_error_text(errnum));
}

std::unexpected<std::string> read_failure(int errnum) {
  return std::unexpected("파일을 읽을 수 없습니다: " + system_error_text(errnum));
}

std::unexpected<std::string> failure(std::string_view text) {
  return std::unexpected(std::string(text));
}

// Whole groups of three bytes, so that every chunk but the last encodes
// without padding; small enough to stay in cache between read and encode.
constexpr std::size_t chunk_size = 3 * 64 * 1024;

// A read that retries interrupted calls; -1 with errno on failure.
ssize_t read_some(int fd, std::uint8_t* into, std::size_t count) {
  for (;;) {
    const ssize_t got = ::read(fd, into, count);
    if (got >= 0 || errno != EINTR) return got;
  }
}

// Reads a file of `expected` bytes (its size when opened), encoding each chunk
// straight into the record's JSON text. Gives none when the file turns out to
// hold more or fewer bytes, since the text's size member would then be wrong.
std::expected<std::optional<LocalFile>, std::string> read_expected_size(int fd, std::string name,
                                                                        std::uint64_t expected) {
  const std::string head = file_record_head(name, expected);
  const std::size_t content_size = static_cast<std::size_t>(expected);
  const std::size_t total =
      head.size() + base64::encoded_size(content_size) + file_record_tail.size();
  const auto chunk = std::make_unique_for_overwrite<std::uint8_t[]>(chunk_size);
  int read_errno = 0;
  bool changed = false;

  std::string json;
  json.resize_and_overwrite(total, [&](char* out, std::size_t) -> std::size_t {
    prefer_huge_pages(out, total);
    std::memcpy(out, head.data(), head.size());
    char* cursor = out + head.size();
    std::size_t remaining = content_size;
    std::size_t filled = 0;  // bytes in chunk not yet encoded (at most 2 between reads)
    for (;;) {
      // One byte more than expected, to see the end of the file or its growth.
      const std::size_t want = std::min(chunk_size - filled, remaining + 1);
      const ssize_t got = read_some(fd, chunk.get() + filled, want);
      if (got < 0) {
        read_errno = errno;
        return 0;
      }
      if (got == 0) break;
      const auto count = static_cast<std::size_t>(got);
      if (count > remaining) {
        changed = true;
        return 0;
      }
      remaining -= count;
      filled += count;
      const std::size_t whole = filled / 3 * 3;
      base64::encode_into({chunk.get(), whole}, cursor);
      cursor += whole / 3 * 4;
      std::memmove(chunk.get(), chunk.get() + whole, filled - whole);
      filled -= whole;
    }
    if (remaining != 0) {
      changed = true;
      return 0;
    }
    base64::encode_into({chunk.get(), filled}, cursor);
    cursor += base64::encoded_size(filled);
    std::memcpy(cursor, file_record_tail.data(), file_record_tail.size());
    return total;
  });

  if (read_errno != 0) return read_failure(read_errno);
  if (changed) return std::nullopt;
  return LocalFileBuilder::adopt(std::move(name), expected, std::move(json), head.size());
}

// Reads from the start to the end of the file, at most `limit` bytes.
std::expected<std::vector<std::uint8_t>, int> read_from_start(int fd, std::size_t limit) {
  if (::lseek(fd, 0, SEEK_SET) != 0) return std::unexpected(errno);
  std::vector<std::uint8_t> content(std::min<std::size_t>(limit, 64 * 1024));
  std::size_t filled = 0;
  for (;;) {
    if (filled == content.size()) {
      if (filled == limit) break;
      content.resize(std::min(limit, content.size() * 2));
    }
    const ssize_t got = read_some(fd, content.data() + filled, content.size() - filled);
    if (got < 0) return std::unexpected(errno);
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  content.resize(filled);
  return content;
}

}  // namespace

LocalFile LocalFile::from_content(std::string name, std::span<const std::uint8_t> content) {
  const std::string head = file_record_head(name, content.size());
  const std::size_t total =
      head.size() + base64::encoded_size(content.size()) + file_record_tail.size();
  std::string json;
  json.resize_and_overwrite(total, [&](char* out, std::size_t) -> std::size_t {
    prefer_huge_pages(out, total);
    std::memcpy(out, head.data(), head.size());
    base64::encode_into(content, out + head.size());
    std::memcpy(out + total - file_record_tail.size(), file_record_tail.data(),
                file_record_tail.size());
    return total;
  });
  return LocalFile(std::move(name), content.size(), std::move(json), head.size(),
                   base64::encoded_size(content.size()));
}

std::string file_record_name(std::string_view path) {
  static constexpr std::string_view fallback = "document";
  std::string_view rest = path;
  for (;;) {
    while (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
    if (rest.empty()) return std::string(fallback);
    const std::size_t slash = rest.rfind('/');
    const std::string_view last = slash == std::string_view::npos ? rest : rest.substr(slash + 1);
    if (last == "..") return std::string(fallback);
    if (last != ".") return to_valid_utf8(last);
    if (slash == std::string_view::npos) return std::string(fallback);
    rest = rest.substr(0, slash);
  }
}

FileReadOutcome read_file_record(const std::string& path) {
  // The system call would stop at a NUL and read another file.
  if (path.find('\0') != std::string::npos) return open_failure(EINVAL);

  struct stat meta {};
  if (::stat(path.c_str(), &meta) != 0) return open_failure(errno);
  if (!S_ISREG(meta.st_mode)) return failure(not_a_file_text);
  if (static_cast<std::uint64_t>(meta.st_size) > max_file_size) return failure(too_large_text);

  // The path may name something else by now: open without blocking (a FIFO
  // put in its place would wait for a writer) and check what was opened.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK));
  if (!fd.valid()) return read_failure(errno);
  if (::fstat(fd.get(), &meta) != 0) return read_failure(errno);
  if (!S_ISREG(meta.st_mode)) return failure(not_a_file_text);
  if (static_cast<std::uint64_t>(meta.st_size) > max_file_size) return failure(too_large_text);
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
    return read_failure(errno);
  }

  std::string name = file_record_name(path);
  auto record = read_expected_size(fd.get(), name, static_cast<std::uint64_t>(meta.st_size));
  if (!record) return std::unexpected(std::move(record.error()));
  if (*record) return std::move(**record);

  // The size seen at open was not the file's length (it changed while being
  // read, or it is a file such as those in /proc that reports none): read it
  // again from the start, one byte past the limit to see a file over it.
  auto content = read_from_start(fd.get(), static_cast<std::size_t>(max_file_size) + 1);
  if (!content) return read_failure(content.error());
  if (content->size() > max_file_size) return failure(too_large_text);
  return LocalFile::from_content(std::move(name), *content);
}

}  // namespace pexo::commands
