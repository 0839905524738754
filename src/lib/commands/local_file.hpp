// A local file as it travels to the page: name, size and content as Base64.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace pexo::commands {

// The largest file read_file_record reads: 50 MiB.
inline constexpr std::uint64_t max_file_size = 52'428'800;

// The record keeps its JSON form, built once, so that a 50 MB file is encoded
// straight into the text the page receives; base64() is a view into it.
class LocalFile {
 public:
  // The record of `content` under `name` (valid UTF-8).
  [[nodiscard]] static LocalFile from_content(std::string name,
                                              std::span<const std::uint8_t> content);

  [[nodiscard]] const std::string& name() const { return name_; }
  [[nodiscard]] std::uint64_t size() const { return size_; }
  // Standard Base64 with padding, no line breaks.
  [[nodiscard]] std::string_view base64() const {
    return std::string_view(json_).substr(base64_offset_, base64_size_);
  }
  // {"name":…,"size":…,"base64":…}, compact, members in that order.
  [[nodiscard]] const std::string& json_text() const { return json_; }
  [[nodiscard]] std::string take_json_text() && { return std::move(json_); }

 private:
  friend class LocalFileBuilder;
  LocalFile(std::string name, std::uint64_t size, std::string json, std::size_t base64_offset,
            std::size_t base64_size)
      : name_(std::move(name)),
        size_(size),
        json_(std::move(json)),
        base64_offset_(base64_offset),
        base64_size_(base64_size) {}

  std::string name_;
  std::uint64_t size_;
  std::string json_;
  std::size_t base64_offset_;
  std::size_t base64_size_;
};

// A record, or the Korean error text for the page.
using FileReadOutcome = std::expected<LocalFile, std::string>;

// Reads the file at `path` (bytes as given; relative to the working folder).
// Errors, in the order they are checked:
//   "파일을 열 수 없습니다: {description}"  the metadata (following links) cannot be read
//   "파일이 아닙니다."                      not a regular file
//   "파일이 너무 큽니다. 최대 50MB까지 열 수 있습니다."  more than max_file_size bytes
//   "파일을 읽을 수 없습니다: {description}"  opening or reading fails
// The limit holds for the bytes actually read too: a file that grows past it
// after the check gets the size error, never an unbounded read.
[[nodiscard]] FileReadOutcome read_file_record(const std::string& path);

// The record's name for a path: its final component (trailing separators and
// "." steps do not count) with ill-formed UTF-8 replaced by U+FFFD, or
// "document" where there is none ("", "/", a path ending in "..").
[[nodiscard]] std::string file_record_name(std::string_view path);

}  // namespace pexo::commands
