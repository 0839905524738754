#include "src/lib/commands/save_file.hpp"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>

#include "base64/base64.hpp"
#include "src/lib/commands/command_args.hpp"
#include "src/lib/commands/file_address.hpp"
#include "src/lib/commands/system_error_text.hpp"
#include "src/lib/commands/unique_fd.hpp"
#include "src/lib/commands/utf8_decode.hpp"

namespace pexo::commands {

namespace {

constexpr std::string_view command_name = "save_local_file";
constexpr std::string_view no_progress_text = "failed to write whole buffer";
constexpr int max_link_hops = 40;  // as the kernel's own limit for one lookup

std::unexpected<std::string> save_failure(std::string_view description) {
  return std::unexpected("파일을 저장할 수 없습니다: " + std::string(description));
}

std::unexpected<std::string> save_failure(int errnum) {
  return save_failure(system_error_text(errnum));
}

// Where the bytes are to end up, with symbolic links resolved.
struct Target {
  std::string folder;               // real path of the containing folder
  std::string name;                 // final component
  std::string path;                 // folder + "/" + name
  std::optional<struct stat> meta;  // the file there now, if any
};

std::string parent_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::expected<std::string, int> read_link(const std::string& path) {
  std::string target(256, '\0');
  for (;;) {
    const ssize_t got = ::readlink(path.c_str(), target.data(), target.size());
    if (got < 0) return std::unexpected(errno);
    if (static_cast<std::size_t>(got) < target.size()) {
      target.resize(static_cast<std::size_t>(got));
      return target;
    }
    if (target.size() > PATH_MAX) return std::unexpected(ENAMETOOLONG);
    target.resize(target.size() * 2);
  }
}

std::expected<Target, int> resolve_target(const std::string& path) {
  std::string candidate = path;
  for (int hops = 0;; ++hops) {
    struct stat meta {};
    if (::lstat(candidate.c_str(), &meta) != 0) {
      if (errno != ENOENT) return std::unexpected(errno);
      break;  // a new file (its folder is checked below)
    }
    if (!S_ISLNK(meta.st_mode)) break;
    if (hops == max_link_hops) return std::unexpected(ELOOP);
    auto link = read_link(candidate);
    if (!link) return std::unexpected(link.error());
    candidate = link->starts_with('/') ? *link : parent_of(candidate) + "/" + *link;
  }

  Target target;
  const std::size_t slash = candidate.rfind('/');
  target.name = slash == std::string::npos ? candidate : candidate.substr(slash + 1);
  if (target.name.empty() || target.name == "." || target.name == "..") {
    return std::unexpected(EISDIR);
  }
  const std::unique_ptr<char, decltype(&std::free)> real(
      ::realpath(parent_of(candidate).c_str(), nullptr), &std::free);
  if (!real) return std::unexpected(errno);
  target.folder = real.get();
  target.path = target.folder == "/" ? "/" + target.name : target.folder + "/" + target.name;

  struct stat meta {};
  if (::lstat(target.path.c_str(), &meta) == 0) {
    target.meta = meta;
  } else if (errno != ENOENT) {
    return std::unexpected(errno);
  }
  return target;
}

// Writes every byte, going on after short writes and interrupted calls.
std::expected<void, std::string> write_all(int fd, std::span<const std::uint8_t> bytes) {
  constexpr std::size_t max_chunk = std::size_t{1} << 30;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const std::size_t count = std::min(bytes.size() - done, max_chunk);
    const ssize_t wrote = ::write(fd, bytes.data() + done, count);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return save_failure(errno);
    }
    if (wrote == 0) return save_failure(no_progress_text);
    done += static_cast<std::size_t>(wrote);
  }
  return {};
}

// Flushes a regular file to disk (devices and FIFOs have nothing to flush)
// and closes it; a failure of either means the bytes may not be there.
std::expected<void, std::string> flush_and_close(UniqueFd& fd) {
  struct stat meta {};
  if (::fstat(fd.get(), &meta) != 0) return save_failure(errno);
  if (S_ISREG(meta.st_mode) && ::fsync(fd.get()) != 0) return save_failure(errno);
  if (const int close_errno = fd.close(); close_errno != 0) return save_failure(close_errno);
  return {};
}

// Claims disk space for `size` bytes of the open regular file without
// changing its length or content, so that a full disk or a quota refuses the
// save before the old content is touched. File systems that cannot reserve
// space are written without it.
std::expected<void, std::string> reserve_space(int fd, std::size_t size) {
  if (size == 0) return {};
  for (;;) {
    if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) == 0) return {};
    if (errno == EINTR) continue;
    if (errno == EOPNOTSUPP || errno == ENOSYS) return {};
    return save_failure(errno);
  }
}

// Writes into the existing file itself, where no new file can take its place.
// A regular file gets its room first and is cut to the new length only after
// the bytes are in, so that a disk found full leaves the old document whole.
std::expected<void, std::string> write_in_place(const std::string& path,
                                                std::span<const std::uint8_t> bytes) {
  // Without O_NONBLOCK a FIFO with no reader would hold the task for ever.
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!fd.valid()) return save_failure(errno);
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
    return save_failure(errno);
  }
  struct stat meta {};
  if (::fstat(fd.get(), &meta) != 0) return save_failure(errno);
  const bool regular = S_ISREG(meta.st_mode);
  if (regular) {
    if (auto reserved = reserve_space(fd.get(), bytes.size()); !reserved) return reserved;
  }
  if (auto wrote = write_all(fd.get(), bytes); !wrote) return wrote;
  if (regular && ::ftruncate(fd.get(), static_cast<off_t>(bytes.size())) != 0) {
    return save_failure(errno);
  }
  return flush_and_close(fd);
}

// A new file beside the target, removed again unless it is renamed into place.
class TemporaryFile {
 public:
  TemporaryFile(std::string path, UniqueFd fd) : path_(std::move(path)), fd_(std::move(fd)) {}
  TemporaryFile(TemporaryFile&& other) noexcept
      : path_(std::exchange(other.path_, {})), fd_(std::move(other.fd_)) {}
  TemporaryFile& operator=(TemporaryFile&&) = delete;
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() { remove(); }

  [[nodiscard]] const std::string& path() const { return path_; }
  [[nodiscard]] UniqueFd& fd() { return fd_; }
  // Once renamed, the path names the saved file: nothing is to be removed.
  void release() { path_.clear(); }
  void remove() {
    if (path_.empty()) return;
    (void)fd_.close();
    ::unlink(path_.c_str());
    path_.clear();
  }

 private:
  std::string path_;
  UniqueFd fd_;
};

std::string random_suffix() {
  static constexpr std::string_view letters =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::array<unsigned char, 10> noise{};
  if (::getrandom(noise.data(), noise.size(), 0) != static_cast<ssize_t>(noise.size())) {
    // Only uniqueness matters here (O_EXCL guards the rest).
    auto seed =
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    seed ^= static_cast<std::uint64_t>(::getpid()) << 32U;
    for (auto& byte : noise) {
      seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
      byte = static_cast<unsigned char>(seed >> 56U);
    }
  }
  std::string suffix;
  for (const unsigned char byte : noise) suffix.push_back(letters[byte % letters.size()]);
  return suffix;
}

// Creates ".NAME.XXXXXXXXXX.tmp" in the target's folder; errno on failure.
std::expected<TemporaryFile, int> create_temporary(const Target& target, mode_t mode) {
  // Keeps the name within NAME_MAX whatever the target's length.
  const std::string stem = "." + target.name.substr(0, 200) + ".";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string path = target.folder == "/" ? "/" : target.folder + "/";
    path += stem + random_suffix() + ".tmp";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
    if (fd >= 0) return TemporaryFile(std::move(path), UniqueFd(fd));
    if (errno != EEXIST) return std::unexpected(errno);
  }
  return std::unexpected(EEXIST);
}

// Gives the new file the old one's owner and permission bits. False when the
// owner cannot be kept (someone else's file): the caller writes in place.
bool take_over_identity(int fd, const struct stat& old) {
  struct stat meta {};
  if (::fstat(fd, &meta) != 0) return false;
  if ((meta.st_uid != old.st_uid || meta.st_gid != old.st_gid) &&
      ::fchown(fd, old.st_uid, old.st_gid) != 0) {
    return false;
  }
  return ::fchmod(fd, old.st_mode & 0777) == 0;
}

void sync_folder(const std::string& folder) {
  // The rename is done already; this only hurries it to disk.
  UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.valid()) (void)::fsync(fd.get());
}

}  // namespace

std::expected<ByteBuffer, std::string> decode_for_save(std::string_view text) {
  ByteBuffer bytes(base64::max_decoded_size(text.size()));
  const auto decoded = base64::decode_into(text, bytes.writable());
  if (!decoded) return std::unexpected("데이터를 해독할 수 없습니다: " + decoded.error().message());
  bytes.shrink(*decoded);
  return bytes;
}

std::expected<void, std::string> save_decoded(const std::string& path,
                                              std::span<const std::uint8_t> bytes) {
  // The system call would stop at a NUL and write another file.
  if (path.find('\0') != std::string::npos) return save_failure(EINVAL);
  auto target = resolve_target(path);
  if (!target) return save_failure(target.error());

  const std::optional<struct stat>& old = target->meta;
  if (old) {
    if (!S_ISREG(old->st_mode) || old->st_nlink > 1) return write_in_place(target->path, bytes);
    // A file the user may not write is not replaced behind its back.
    if (::faccessat(AT_FDCWD, target->path.c_str(), W_OK, AT_EACCESS) != 0) {
      return save_failure(errno);
    }
  }

  // A new file gets 0666 less the umask, as open() would give it; a
  // replacement starts private and takes the old file's bits below.
  auto temporary = create_temporary(*target, old ? 0600 : 0666);
  if (!temporary) {
    const int errnum = temporary.error();
    if (old && (errnum == EACCES || errnum == EPERM || errnum == EROFS)) {
      return write_in_place(target->path, bytes);
    }
    return save_failure(errnum);
  }
  if (old && !take_over_identity(temporary->fd().get(), *old)) {
    temporary->remove();
    return write_in_place(target->path, bytes);
  }
  if (auto wrote = write_all(temporary->fd().get(), bytes); !wrote) return wrote;
  if (auto closed = flush_and_close(temporary->fd()); !closed) return closed;
  if (::rename(temporary->path().c_str(), target->path.c_str()) != 0) return save_failure(errno);
  temporary->release();
  sync_folder(target->folder);
  return {};
}

CommandResult save_local_file(const nlohmann::json& args, const SaveDialog& dialog,
                              const LineSink& log) {
  const auto data = string_arg(args, command_name, "base64Data");
  if (!data) return std::unexpected(data.error());
  const auto suggested = string_arg(args, command_name, "suggestedName");
  if (!suggested) return std::unexpected(suggested.error());

  const std::optional<ChosenFile> chosen = dialog(SaveDialogSettings{std::string(*suggested)});
  if (!chosen) return nullptr;
  const auto path = chosen_file_path(*chosen);
  if (!path) return std::unexpected(path.error());
  const auto bytes = decode_for_save(*data);
  if (!bytes) return std::unexpected(bytes.error());
  if (auto saved = save_decoded(*path, bytes->bytes()); !saved)
    return std::unexpected(saved.error());

  std::string shown = to_valid_utf8(*path);
  if (log) log("[pexo] save_local_file: " + shown);
  return nlohmann::json(std::move(shown));
}

}  // namespace pexo::commands
