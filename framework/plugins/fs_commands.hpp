// The bodies of the fs plug-in's page commands, on paths the scope has admitted and resolved.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "framework/core/error.hpp"
#include "framework/plugins/unique_fd.hpp"

namespace pexo::fw::plugins::fs {

// The most any read takes in: a whole file, or one line.
inline constexpr std::size_t read_limit = 52'428'800;

[[nodiscard]] std::expected<bool, Error> exists(const std::string& resolved);
// Creates the folder; with `recursive` also the missing folders above it,
// and an existing folder is no error then.
[[nodiscard]] std::expected<void, Error> mkdir(const std::string& resolved, bool recursive);
// [{"name", "isDirectory", "isFile", "isSymlink"}], by name.
[[nodiscard]] std::expected<nlohmann::json, Error> read_dir(const std::string& resolved);
// The bytes of a regular file of at most read_limit bytes.
[[nodiscard]] std::expected<std::string, Error> read_file(const std::string& resolved);

// An open text file read line by line: lines end at "\n", a "\r" before it
// is dropped, the last line needs no "\n".
class LineReader {
 public:
  [[nodiscard]] static std::expected<LineReader, Error> open(const std::string& resolved);
  // The next line, or none at the end.
  [[nodiscard]] std::expected<std::optional<std::string>, Error> next();

 private:
  explicit LineReader(UniqueFd fd, std::string path) : fd_(std::move(fd)), path_(std::move(path)) {}
  UniqueFd fd_;
  std::string path_;
  std::string buffer_;
  std::size_t start_ = 0;
  bool end_ = false;
};

// The open line readers of the pages, by resource id, each bound to the
// window that opened it. Thread-safe.
class LineReaders {
 public:
  static constexpr std::size_t max_open = 64;

  [[nodiscard]] std::expected<std::uint64_t, Error> add(std::uint64_t window, LineReader reader);
  // The next line of reader `id`; at the end the reader is closed.
  [[nodiscard]] std::expected<std::optional<std::string>, Error> next(std::uint64_t window,
                                                                      std::uint64_t id);

 private:
  struct Entry {
    std::uint64_t window = 0;
    std::shared_ptr<std::mutex> busy;  // one read of a reader at a time
    std::shared_ptr<LineReader> reader;
  };
  std::mutex mutex_;
  std::map<std::uint64_t, Entry> readers_;
  std::uint64_t next_id_ = 1;
};

}  // namespace pexo::fw::plugins::fs
