/*
 * Exercises read_file_record, which turns a path into a LocalFile with a name, size and base64
 * content, or into an error text. The tests build real folders, FIFOs, sockets, sparse files and
 * symbolic links, and use entries under /dev, /proc and /sys. They settle which paths are refused
 * and with what message, that content survives chunked reading and padding, and that the size
 * limit is inclusive. They also require that a file changed during the read yields a record of its
 * final state. file_record_name, the naming rule, is tested on its own at the end.
 */
#include "src/lib/commands/local_file.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <random>

#include "base64/base64.hpp"
#include "tests/commands/changing_file.hpp"
#include "tests/commands/test_folder.hpp"

namespace pexo::commands {
namespace {

using test_support::as_unprivileged;
using test_support::ChangeOnAccess;
using test_support::TestFolder;

constexpr std::string_view not_a_file = "파일이 아닙니다.";
constexpr std::string_view too_large = "파일이 너무 큽니다. 최대 50MB까지 열 수 있습니다.";

// Turns a success into "(read N bytes)", so a path that should have failed but was read shows up
// plainly in the mismatch message.
std::string error_of(const FileReadOutcome& outcome) {
  return outcome ? std::string("(read ") + std::to_string(outcome->size()) + " bytes)"
                 : outcome.error();
}

// ftruncate sets the length without writing data, so a file of tens of megabytes uses no disk
// space and reads back as zeros.
void make_sparse(const std::string& path, off_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, size), 0);
  ::close(fd);
}

TEST(ReadFileRecord, RefusesWhatIsNoReadableRegularFile) {
  const TestFolder folder;
  folder.write("a", "content");
  ASSERT_EQ(::mkdir(folder.path("sub").c_str(), 0755), 0);
  ASSERT_EQ(::mkfifo(folder.path("fifo").c_str(), 0644), 0);
  ASSERT_EQ(::symlink("missing", folder.path("dangling").c_str()), 0);
  ASSERT_EQ(::symlink("loop2", folder.path("loop1").c_str()), 0);
  ASSERT_EQ(::symlink("loop1", folder.path("loop2").c_str()), 0);
  ASSERT_EQ(::symlink("sub", folder.path("to-folder").c_str()), 0);
  // One byte over the limit that TheLimitItselfPasses shows to be 52,428,800; the content is all
  // zeros, so the expected too_large refusal must come from the size.
  make_sparse(folder.path("over"), 52'428'801);
  test_support::make_socket(folder.path("socket"));

  struct Case {
    std::string path;
    std::string error;
  };
  // Paths that cannot be opened get a fixed prefix followed by the system's errno text. Things
  // that open but are not regular files get not_a_file instead; this includes a symbolic link to a
  // folder and devices such as /dev/zero whose content never ends.
  const Case cases[] = {
      {folder.path("missing"), "파일을 열 수 없습니다: No such file or directory"},
      {"", "파일을 열 수 없습니다: No such file or directory"},
      {folder.path("a/"), "파일을 열 수 없습니다: Not a directory"},
      {folder.path("dangling"), "파일을 열 수 없습니다: No such file or directory"},
      {folder.path("loop1"), "파일을 열 수 없습니다: Too many levels of symbolic links"},
      // The system call would read "a" up to the NUL.
      {folder.path("a") + std::string(1, '\0') + "b", "파일을 열 수 없습니다: Invalid argument"},
      {folder.path("sub"), std::string(not_a_file)},
      {folder.path("to-folder"), std::string(not_a_file)},
      {"/", std::string(not_a_file)},
      // No writer: a read would wait for ever.
      {folder.path("fifo"), std::string(not_a_file)},
      {"/dev/zero", std::string(not_a_file)},
      {"/dev/urandom", std::string(not_a_file)},
      {folder.path("socket"), std::string(not_a_file)},
      {folder.path("over"), std::string(too_large)},
  };
  for (const auto& c : cases) {
    const auto outcome = read_file_record(c.path);
    EXPECT_EQ(error_of(outcome), c.error) << c.path;
  }
}

TEST(ReadFileRecord, UnreadableFileAndUnsearchableFolder) {
  const TestFolder folder;
  // The file's mode 0000 shuts out the file itself. The folder 'closed' is made 0700, filled, and
  // then set to 0000 so its path cannot be searched. The two failures expect different message
  // prefixes.
  folder.write("secret", "x", 0000);
  ASSERT_EQ(::mkdir(folder.path("closed").c_str(), 0700), 0);
  folder.write("closed/inside", "x");
  ASSERT_EQ(::chmod(folder.path("closed").c_str(), 0000), 0);

  // Both attempts run without privileges, since a privileged process would not be stopped by these
  // modes.
  EXPECT_EQ(as_unprivileged([&] { return error_of(read_file_record(folder.path("secret"))); }),
            "파일을 읽을 수 없습니다: Permission denied");
  EXPECT_EQ(
      as_unprivileged([&] { return error_of(read_file_record(folder.path("closed/inside"))); }),
      "파일을 열 수 없습니다: Permission denied");
}

TEST(ReadFileRecord, ContentSizeAndPadding) {
  const TestFolder folder;
  struct Case {
    std::string_view content;
    std::string_view base64;
  };
  // Lengths 0 to 4 cover no padding, two '=' and one '='. The last content holds a NUL, 0xFF and a
  // newline, so it must be handled as bytes and not as a C string.
  const Case cases[] = {
      {"", ""},        {"A", "QQ=="},        {"AB", "QUI="},
      {"ABC", "QUJD"}, {"ABCD", "QUJDRA=="}, {std::string_view("\0\xFF\n", 3), "AP8K"},
  };
  for (const auto& c : cases) {
    folder.write("f.bin", c.content);
    const auto outcome = read_file_record(folder.path("f.bin"));
    ASSERT_TRUE(outcome.has_value()) << outcome.error();
    EXPECT_EQ(outcome->name(), "f.bin");
    EXPECT_EQ(outcome->size(), c.content.size());
    EXPECT_EQ(outcome->base64(), c.base64);
  }
}

TEST(ReadFileRecord, ContentAcrossReadChunks) {
  // Sizes around the reader's chunk (3 x 64 KiB) and its multiples.
  const TestFolder folder;
  // A fixed seed gives the same random content on every run, so a failure can be repeated.
  std::mt19937 random(7);
  // With a chunk of 196,608 bytes, the list covers one byte short of one chunk, exactly one chunk
  // and one byte over. It then covers one and two bytes past two chunks, and 1,000,001 = 5 x
  // 196,608 + 16,961. Since 196,608 is a multiple of 3, the first three sizes also leave base64
  // remainders of 2, 0 and 1.
  for (const std::size_t size : {196'607U, 196'608U, 196'609U, 393'217U, 393'218U, 1'000'001U}) {
    std::string content(size, '\0');
    for (auto& c : content) c = static_cast<char>(random());
    folder.write("random", content);
    const auto outcome = read_file_record(folder.path("random"));
    ASSERT_TRUE(outcome.has_value()) << outcome.error();
    EXPECT_EQ(outcome->size(), size);
    // EXPECT_TRUE on == keeps gtest from printing megabytes of text when the strings differ.
    EXPECT_TRUE(outcome->base64() == base64::encode(content)) << size;
  }
}

TEST(ReadFileRecord, TheLimitItselfPasses) {
  const TestFolder folder;
  // The file is exactly max_file_size long and must be accepted, so the limit is inclusive.
  make_sparse(folder.path("limit"), 52'428'800);
  const auto outcome = read_file_record(folder.path("limit"));
  ASSERT_TRUE(outcome.has_value()) << outcome.error();
  EXPECT_EQ(outcome->size(), max_file_size);
  // base64 needs 4 characters for each started group of 3 bytes: 17,476,267 groups give 69,905,068
  // characters.
  ASSERT_EQ(outcome->base64().size(), base64::encoded_size(52'428'800));
  // 52,428,800 = 3 x 17,476,266 + 2: zeros, then one padded group.
  const std::string_view text = outcome->base64();
  // Every full group of three zero bytes encodes as AAAA, so all characters but the last four must
  // be 'A'.
  EXPECT_TRUE(std::all_of(text.begin(), text.end() - 4, [](char c) { return c == 'A'; }));
  EXPECT_EQ(text.substr(text.size() - 4), "AAA=");
}

TEST(ReadFileRecord, FileThatReportsNoSizeIsReadToItsEnd) {
  // Files under /proc report a size of 0 and yet have content.
  const auto outcome = read_file_record("/proc/self/status");
  ASSERT_TRUE(outcome.has_value()) << outcome.error();
  EXPECT_EQ(outcome->name(), "status");
  ASSERT_GT(outcome->size(), 0U);
  // Decoding the record back shows that the size member and the base64 agree, and the leading
  // "Name:" shows the real content was read.
  const auto content = base64::decode(outcome->base64());
  ASSERT_TRUE(content.has_value());
  EXPECT_EQ(content->size(), outcome->size());
  EXPECT_EQ(std::string(content->begin(), content->begin() + 5), "Name:");
  // The size written into the JSON text must be the counted length, not the 0 that stat reports.
  EXPECT_NE(outcome->json_text().find("\"size\":" + std::to_string(outcome->size()) + ","),
            std::string::npos);
}

TEST(ReadFileRecord, FileChangedWhileItIsRead) {
  constexpr std::size_t mib = 1024 * 1024;
  constexpr auto limit = static_cast<std::size_t>(max_file_size);
  struct Case {
    std::string_view what;
    ChangeOnAccess::Trigger trigger;
    std::size_t before;
    std::size_t after;
    bool too_large;  // otherwise the record of the file as it ends up
  };
  // As the case names say, Trigger::open changes the file once it is opened and
  // Trigger::second_read changes it while it is being read. Growth past max_file_size must be
  // refused even though the file was small when opened. Every other change must give the record of
  // the file as it ends up, even after a shrink below the bytes already read.
  const Case cases[] = {
      {"grows past the limit once opened", ChangeOnAccess::Trigger::open, mib, limit + 1, true},
      {"grows past the limit while read", ChangeOnAccess::Trigger::second_read, mib, limit + 4096,
       true},
      {"grows within the limit while read", ChangeOnAccess::Trigger::second_read, mib, 3 * mib + 1,
       false},
      {"shrinks once opened", ChangeOnAccess::Trigger::open, 2 * mib, mib + 7, false},
      {"shrinks while read", ChangeOnAccess::Trigger::second_read, 2 * mib, mib + 8, false},
      {"shrinks below what was read", ChangeOnAccess::Trigger::second_read, 2 * mib, 1000, false},
      {"is emptied while read", ChangeOnAccess::Trigger::second_read, 2 * mib, 0, false},
  };
  const TestFolder folder;
  const std::string path = folder.path("log");
  for (const auto& c : cases) {
    // Each case starts from a fresh file of 'before' bytes.
    folder.write("log", test_support::pattern_content(c.before));
    // Preset to an error so that, if the read were skipped, no stale record from an earlier case
    // could pass.
    FileReadOutcome outcome = std::unexpected(std::string("not read"));
    {
      // The braces end the watcher's life before the file is read back below.
      const ChangeOnAccess change(path, c.trigger, static_cast<off_t>(c.after));
      // Skipping here ends the whole test at the first case, since every case needs the same
      // permission events.
      if (!change.available()) GTEST_SKIP() << "fanotify's permission events need root";
      outcome = read_file_record(path);
      // Without this check, a case could pass only because the change never happened.
      ASSERT_TRUE(change.changed()) << c.what;
    }
    if (c.too_large) {
      EXPECT_EQ(error_of(outcome), too_large) << c.what;
      continue;
    }
    ASSERT_TRUE(outcome.has_value()) << c.what << ": " << outcome.error();
    // The expectation is taken from the file on disk, so the record must match the file's final
    // state and not its state when opened.
    const std::string now = folder.read("log");
    ASSERT_EQ(now.size(), c.after);
    EXPECT_EQ(outcome->size(), c.after) << c.what;
    EXPECT_TRUE(outcome->base64() == base64::encode(now)) << c.what;
    EXPECT_NE(outcome->json_text().find("\"size\":" + std::to_string(c.after) + ","),
              std::string::npos)
        << c.what;
  }
}

TEST(ReadFileRecord, FileShorterThanItsReportedSize) {
  // Files under /sys report 4096 bytes and hold fewer.
  const std::string path = "/sys/devices/system/cpu/online";
  struct stat meta {};
  // The check only means something where stat reports exactly 4096 bytes; on other systems the
  // test is skipped.
  if (::stat(path.c_str(), &meta) != 0 || meta.st_size != 4096) GTEST_SKIP() << "no " << path;
  const auto outcome = read_file_record(path);
  ASSERT_TRUE(outcome.has_value()) << outcome.error();
  EXPECT_GT(outcome->size(), 0U);
  EXPECT_LT(outcome->size(), 4096U);
  const auto content = base64::decode(outcome->base64());
  ASSERT_TRUE(content.has_value());
  EXPECT_EQ(content->size(), outcome->size());
  // The trailing newline shows the read reached the real end of the content, even though that end
  // comes before the reported size.
  EXPECT_EQ(content->back(), '\n');
}

TEST(ReadFileRecord, NameComesFromThePathAsGiven) {
  const TestFolder folder;
  folder.write("target.txt", "x");
  ASSERT_EQ(::symlink("target.txt", folder.path("link.txt").c_str()), 0);
  folder.write(
      "a\xFF"
      "b\xE2\x82.txt",
      "x");

  // A symbolic link keeps its own name, not its target's. The bytes 0xFF and the cut-off sequence
  // E2 82 are not valid UTF-8, and each becomes one U+FFFD. A leading './' is dropped.
  EXPECT_EQ(read_file_record(folder.path("link.txt"))->name(), "link.txt");
  EXPECT_EQ(read_file_record(folder.path("a\xFF"
                                         "b\xE2\x82.txt"))
                ->name(),
            "a\uFFFDb\uFFFD.txt");
  EXPECT_EQ(read_file_record(folder.path("./target.txt"))->name(), "target.txt");
}

TEST(FileRecordName, FinalComponentOrDocument) {
  struct Case {
    std::string_view path;
    std::string_view name;
  };
  // Trailing slashes and '.' components are stripped before the last component is taken. A path
  // that leaves nothing, or that ends in '..', gets the name "document" rather than the parent's
  // name, so "a/.." does not become "a". "..." and ".hidden" are kept as they are, and the
  // overlong bytes C0 AF become two U+FFFD.
  const Case cases[] = {
      {"a/b.txt", "b.txt"},
      {"/a/b.txt", "b.txt"},
      {"b.txt", "b.txt"},
      {"b.txt/", "b.txt"},
      {"a//b//", "b"},
      {"./x", "x"},
      {"a/.", "a"},
      {"a/./", "a"},
      {"a/b/.//.", "b"},
      {"/", "document"},
      {"//", "document"},
      {"", "document"},
      {".", "document"},
      {"/.", "document"},
      {"..", "document"},
      {"a/..", "document"},
      {"a/../", "document"},
      {"...", "..."},
      {".hidden", ".hidden"},
      {"보고서.hwp", "보고서.hwp"},
      {"\xC0\xAF", "\uFFFD\uFFFD"},
  };
  for (const auto& c : cases) EXPECT_EQ(file_record_name(c.path), c.name) << c.path;
}

}  // namespace
}  // namespace pexo::commands
