/*
 * Tests decode_for_save and save_decoded. decode_for_save decodes strict base64 and passes on the
 * decoder's own error text, and save_decoded writes the bytes to a path. The checks require that
 * saving keeps permissions, owner, symbolic links and hard links, and that devices and hard-linked
 * files are written in place. On any failure the document and its folder must stay exactly as
 * before, with nothing left beside them. Cases that need root, a mount namespace or fewer
 * privileges run through in_child and as_unprivileged, and cases that cannot be set up are
 * skipped.
 */
#include "src/lib/commands/save_file.hpp"

#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <vector>

#include "tests/commands/test_folder.hpp"

namespace pexo::commands {
namespace {

using test_support::as_unprivileged;
using test_support::in_child;
using test_support::read_file;
using test_support::running_as_root;
using test_support::TestFolder;

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Collapses a save result into "ok" or its error text, so each expectation is a single string
// comparison.
std::string outcome_of(const std::expected<void, std::string>& saved) {
  return saved ? "ok" : saved.error();
}

std::string save(const std::string& path, std::string_view content) {
  return outcome_of(save_decoded(path, bytes_of(content)));
}

// lstat rather than stat, so a symbolic link is examined itself, as the link tests need.
struct stat stat_of(const std::string& path) {
  struct stat meta {};
  EXPECT_EQ(::lstat(path.c_str(), &meta), 0) << path;
  return meta;
}

// The mask can only be read by setting it, so a throwaway 022 is set and the old mask is put back
// at once.
mode_t current_umask() {
  const mode_t mask = ::umask(022);
  ::umask(mask);
  return mask;
}

using Names = std::vector<std::string>;

TEST(DecodeForSave, StrictBase64WithTheDecodersText) {
  struct Case {
    std::string_view text;
    std::string_view result;  // the bytes, or the error text
    bool ok;
  };
  // The numbers in the messages are the ASCII codes of the bad symbol: 10 for the newline, 45 for
  // '-' and 82 for 'R'. 'QR==' is refused because R sets bits that one decoded byte cannot hold,
  // and 'QQ' because padding is required.
  const Case cases[] = {
      {"", "", true},
      {"QUJD", "ABC", true},
      {"QQ==", "A", true},
      {"QUJD\n", "데이터를 해독할 수 없습니다: Invalid symbol 10, offset 4.", false},
      {"QU-D", "데이터를 해독할 수 없습니다: Invalid symbol 45, offset 2.", false},
      {"QQ", "데이터를 해독할 수 없습니다: Invalid padding", false},
      {"QR==", "데이터를 해독할 수 없습니다: Invalid last symbol 82, offset 1.", false},
  };
  for (const auto& c : cases) {
    const auto decoded = decode_for_save(c.text);
    ASSERT_EQ(decoded.has_value(), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(std::string(decoded->bytes().begin(), decoded->bytes().end()), c.result);
    } else {
      EXPECT_EQ(decoded.error(), c.result);
    }
  }
}

TEST(SaveDecoded, NewFileWithTheUsualPermissions) {
  const TestFolder folder;
  EXPECT_EQ(save(folder.path("new.txt"), "hello"), "ok");
  EXPECT_EQ(folder.read("new.txt"), "hello");
  // A new file gets 0666 less the umask, like any file created the ordinary way.
  EXPECT_EQ(stat_of(folder.path("new.txt")).st_mode & 07777, 0666 & ~current_umask());
  // Only the saved name may remain: no temporary file is left beside it.
  EXPECT_EQ(folder.entries(), Names{"new.txt"});
}

TEST(SaveDecoded, ReplacesTheWholeContent) {
  const TestFolder folder;
  struct Case {
    std::string_view before;
    std::string_view after;
  };
  // Shorter new content must not leave old bytes behind, and empty content must empty the file.
  const Case cases[] = {{"a much longer old document", "short"}, {"old", ""}, {"", "new"}};
  for (const auto& c : cases) {
    folder.write("doc", c.before);
    EXPECT_EQ(save(folder.path("doc"), c.after), "ok");
    EXPECT_EQ(folder.read("doc"), c.after);
    EXPECT_EQ(folder.entries(), Names{"doc"});
  }
  EXPECT_EQ(save(folder.path("empty"), ""), "ok");
  EXPECT_EQ(stat_of(folder.path("empty")).st_size, 0);
}

TEST(SaveDecoded, KeepsPermissionBits) {
  const TestFolder folder;
  // 0755 shows that the execute bits survive too, not only read and write.
  for (const unsigned mode : {0640U, 0600U, 0604U, 0755U}) {
    folder.write("doc", "old", mode);
    EXPECT_EQ(save(folder.path("doc"), "new"), "ok");
    EXPECT_EQ(folder.read("doc"), "new");
    EXPECT_EQ(stat_of(folder.path("doc")).st_mode & 07777, mode);
  }
}

TEST(SaveDecoded, KeepsTheOwner) {
  if (!running_as_root()) GTEST_SKIP() << "giving a file away needs root";
  const TestFolder folder;
  folder.write("doc", "old", 0664);
  // 65534 is the id later named nobody; only root may give a file away like this.
  ASSERT_EQ(::chown(folder.path("doc").c_str(), 65534, 65534), 0);
  EXPECT_EQ(save(folder.path("doc"), "new"), "ok");
  EXPECT_EQ(folder.read("doc"), "new");
  EXPECT_EQ(stat_of(folder.path("doc")).st_uid, 65534U);
  EXPECT_EQ(stat_of(folder.path("doc")).st_gid, 65534U);
  EXPECT_EQ(stat_of(folder.path("doc")).st_mode & 07777, 0664U);
}

TEST(SaveDecoded, ThroughSymbolicLinksTheTargetIsReplacedAndTheLinksStay) {
  const TestFolder folder;
  ASSERT_EQ(::mkdir(folder.path("real").c_str(), 0755), 0);
  folder.write("real/doc", "old", 0640);
  ASSERT_EQ(::symlink("real/doc", folder.path("link").c_str()), 0);
  ASSERT_EQ(::symlink("link", folder.path("link2").c_str()), 0);
  // The dangling link's target is absolute, so it names real/new whatever the current directory
  // is.
  ASSERT_EQ(::symlink(folder.path("real/new").c_str(), folder.path("dangling").c_str()), 0);

  // link2 resolves through link to real/doc, two levels deep.
  EXPECT_EQ(save(folder.path("link2"), "via two links"), "ok");
  EXPECT_EQ(folder.read("real/doc"), "via two links");
  EXPECT_TRUE(S_ISLNK(stat_of(folder.path("link")).st_mode));
  EXPECT_TRUE(S_ISLNK(stat_of(folder.path("link2")).st_mode));
  EXPECT_EQ(stat_of(folder.path("real/doc")).st_mode & 07777, 0640U);

  // A link to nothing yet: the file it names is made.
  EXPECT_EQ(save(folder.path("dangling"), "made"), "ok");
  EXPECT_EQ(folder.read("real/new"), "made");
  EXPECT_TRUE(S_ISLNK(stat_of(folder.path("dangling")).st_mode));

  // Both listings show that the saves left nothing over and that neither link was replaced by a
  // file.
  EXPECT_EQ(folder.entries(), (Names{"dangling", "link", "link2", "real"}));
  EXPECT_EQ(folder.entries("real"), (Names{"doc", "new"}));
}

TEST(SaveDecoded, HardLinkedFileIsWrittenInPlace) {
  const TestFolder folder;
  folder.write("doc", "old");
  // With a second name the file must be written in place; replacing it would leave other-name
  // holding the old content.
  ASSERT_EQ(::link(folder.path("doc").c_str(), folder.path("other-name").c_str()), 0);
  EXPECT_EQ(save(folder.path("doc"), "new"), "ok");
  EXPECT_EQ(folder.read("doc"), "new");
  EXPECT_EQ(folder.read("other-name"), "new");
  // A link count of 2 shows the two names still share one file.
  EXPECT_EQ(stat_of(folder.path("doc")).st_nlink, 2U);
}

TEST(SaveDecoded, WrittenInPlaceTheFileHoldsExactlyTheNewBytes) {
  // A second name keeps the file from being replaced, so it is written in place.
  const TestFolder folder;
  struct Case {
    std::string_view before;
    std::string_view after;
  };
  const Case cases[] = {
      {"a much longer old document", "short"}, {"old", ""}, {"", "new"}, {"old", "a longer one"}};
  for (const auto& c : cases) {
    folder.write("doc", c.before);
    ASSERT_EQ(::link(folder.path("doc").c_str(), folder.path("second").c_str()), 0);
    EXPECT_EQ(save(folder.path("doc"), c.after), "ok");
    EXPECT_EQ(folder.read("second"), c.after);
    EXPECT_EQ(stat_of(folder.path("doc")).st_nlink, 2U);
    // Removing second lets link() succeed in the next case, which would otherwise fail with
    // EEXIST.
    ASSERT_EQ(::unlink(folder.path("second").c_str()), 0);
  }
}

TEST(SaveDecoded, FailuresLeaveTheFolderAsItWas) {
  const TestFolder folder;
  folder.write("a", "old");
  ASSERT_EQ(::mkdir(folder.path("sub").c_str(), 0755), 0);
  ASSERT_EQ(::mkfifo(folder.path("fifo").c_str(), 0644), 0);
  ASSERT_EQ(::symlink("loop", folder.path("loop").c_str()), 0);
  struct Case {
    std::string path;
    std::string error;
  };
  // 'new/' names a folder that does not exist, 'a/x' passes through a regular file, and the FIFO
  // has no reader.
  const Case cases[] = {
      {folder.path("sub"), "파일을 저장할 수 없습니다: Is a directory"},
      {folder.path("new/"), "파일을 저장할 수 없습니다: Is a directory"},
      {folder.path("missing/x"), "파일을 저장할 수 없습니다: No such file or directory"},
      {folder.path("a/x"), "파일을 저장할 수 없습니다: Not a directory"},
      {folder.path("loop"), "파일을 저장할 수 없습니다: Too many levels of symbolic links"},
      // No reader: opening for writing would wait for ever.
      {folder.path("fifo"), "파일을 저장할 수 없습니다: No such device or address"},
      // The system call would write "a" up to the NUL.
      {folder.path("a") + std::string(1, '\0') + "b",
       "파일을 저장할 수 없습니다: Invalid argument"},
  };
  for (const auto& c : cases) EXPECT_EQ(save(c.path, "data"), c.error) << c.path;
  // The failures must leave a, the FIFO and the listing untouched, and must write nothing into
  // sub.
  EXPECT_EQ(folder.read("a"), "old");
  EXPECT_TRUE(S_ISFIFO(stat_of(folder.path("fifo")).st_mode));
  EXPECT_EQ(folder.entries(), (Names{"a", "fifo", "loop", "sub"}));
  EXPECT_TRUE(folder.entries("sub").empty());
}

TEST(SaveDecoded, DeviceIsWrittenNotReplaced) {
  // /dev/full refuses every write with ENOSPC. Both devices must stay character devices, showing
  // that save did not put a regular file in their place.
  EXPECT_EQ(save("/dev/full", "data"), "파일을 저장할 수 없습니다: No space left on device");
  EXPECT_TRUE(S_ISCHR(stat_of("/dev/full").st_mode));
  EXPECT_EQ(save("/dev/null", "data"), "ok");
  EXPECT_TRUE(S_ISCHR(stat_of("/dev/null").st_mode));
}

TEST(SaveDecoded, WriteFailureKeepsTheOldDocument) {
  const TestFolder folder;
  folder.write("doc", "the old document");
  // Runs in a child, so the file-size limit and the ignored signal stay out of the test process.
  const std::string result = in_child([&] {
    // Writes past 8 bytes fail with EFBIG, after a short write of 8.
    const rlimit limit{8, 8};
    ::signal(SIGXFSZ, SIG_IGN);
    // Ignoring SIGXFSZ makes the over-limit write fail with an error instead of ending the child.
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("setrlimit failed");
    return save(folder.path("doc"), std::string(64, 'x'));
  });
  EXPECT_EQ(result, "파일을 저장할 수 없습니다: File too large");
  // The 16-byte old text is intact, so the 8 bytes that could be written never landed in doc.
  EXPECT_EQ(folder.read("doc"), "the old document");
  EXPECT_EQ(folder.entries(), Names{"doc"});
}

TEST(SaveDecoded, ReadOnlyFileIsRefused) {
  const TestFolder folder;
  ASSERT_EQ(::chmod(folder.path().c_str(), 0777), 0);  // the folder would allow a rename
  folder.write("doc", "old", 0444);
  // Owned by the user who saves, so that only the write permission stands in the way.
  if (running_as_root()) {
    ASSERT_EQ(::chown(folder.path("doc").c_str(), 65534, 65534), 0);
  }
  // The folder would allow a rename, yet the file's own missing write bit must still stop the
  // save.
  EXPECT_EQ(as_unprivileged([&] { return save(folder.path("doc"), "new"); }),
            "파일을 저장할 수 없습니다: Permission denied");
  EXPECT_EQ(folder.read("doc"), "old");
  EXPECT_EQ(folder.entries(), Names{"doc"});
}

TEST(SaveDecoded, ReadOnlyFolder) {
  const TestFolder folder;
  folder.write("locked", "old", 0444);
  folder.write("open", "old", 0666);
  ASSERT_EQ(::chmod(folder.path().c_str(), 0555), 0);

  // A 0555 folder blocks making a new file and blocks the 0444 file, yet the 0666 file can still
  // be written in place.
  EXPECT_EQ(as_unprivileged([&] { return save(folder.path("new"), "data"); }),
            "파일을 저장할 수 없습니다: Permission denied");
  EXPECT_EQ(as_unprivileged([&] { return save(folder.path("locked"), "data"); }),
            "파일을 저장할 수 없습니다: Permission denied");
  // No new file may be made beside it, but the file itself may be written.
  EXPECT_EQ(as_unprivileged([&] { return save(folder.path("open"), "new"); }), "ok");

  EXPECT_EQ(folder.read("locked"), "old");
  EXPECT_EQ(folder.read("open"), "new");
  EXPECT_EQ(folder.entries(), (Names{"locked", "open"}));
}

// Where the document lives in SaveDecoded.FailureKeepsTheDocumentWhereverItLives.
enum class Place {
  full_disk,       // a 16 KiB file system (64 KiB are saved)
  no_inodes,       // a file system with no room for one more file
  read_only_disk,  // a file system mounted read-only
  locked_folder,   // a folder the user may not write, the document 0444
  locked_file,     // a folder the user may write, the user's own document 0444
  full_locked,     // a full file system, a folder the user may not write, the
                   // user's own document 0666: only the direct write is left
};

constexpr std::string_view old_document = "the old document";
constexpr uid_t nobody = 65534;

// Makes the folder "place" as `place` says, with "place/doc" in it, and the
// links "link" -> place/doc and "newlink" -> place/new beside it. Mounts go
// into a mount namespace of their own. "" when done, otherwise why not.
std::string prepare_place(const TestFolder& folder, Place place) {
  const std::string at = folder.path("place");
  if (::mkdir(at.c_str(), 0755) != 0) return "cannot make " + at;
  const char* options = nullptr;
  // Only the tmpfs places choose mount options; the two locked places live in the test's own
  // folder.
  switch (place) {
    case Place::full_disk:
    case Place::full_locked:
      options = "size=16k,mode=0755";
      break;
    case Place::no_inodes:
      options = "nr_inodes=2,mode=0755";  // the folder itself and the document
      break;
    case Place::read_only_disk:
      options = "size=1m,mode=0755";
      break;
    case Place::locked_folder:
    case Place::locked_file:
      break;
  }
  // unshare gives this process its own mount namespace, and making / recursively private keeps the
  // new tmpfs from propagating back to the rest of the system.
  if (options != nullptr && (::unshare(CLONE_NEWNS) != 0 ||
                             ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                             ::mount("tmpfs", at.c_str(), "tmpfs", 0, options) != 0)) {
    return std::string("mounting a tmpfs is refused: ") + std::strerror(errno);
  }
  const bool locked = place == Place::locked_folder || place == Place::locked_file;
  // The document is written before the folder is locked or the tmpfs is remounted read-only, since
  // either step would stop this write.
  folder.write("place/doc", old_document,
               place == Place::full_locked ? 0666U
               : locked                    ? 0444U
                                           : 0644U);
  // Under root, giving the file to nobody makes it the saving user's own, as the Place comments
  // require; a plain user already owns the file it wrote.
  if ((place == Place::locked_file || place == Place::full_locked) && running_as_root() &&
      ::chown(folder.path("place/doc").c_str(), nobody, nobody) != 0) {
    return "cannot give the document away";
  }
  if (place == Place::locked_file) (void)::chmod(at.c_str(), 0777);  // a rename would be allowed
  if (place == Place::locked_folder || place == Place::full_locked) (void)::chmod(at.c_str(), 0555);
  // The remount is the last change inside place and comes after doc exists.
  if (place == Place::read_only_disk &&
      ::mount(nullptr, at.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
    return "cannot make the tmpfs read-only";
  }
  // The links live beside place, in the test folder, so they can be made whatever place forbids.
  if (::symlink("place/doc", folder.path("link").c_str()) != 0 ||
      ::symlink("place/new", folder.path("newlink").c_str()) != 0) {
    return "cannot make the links";
  }
  return "";
}

std::string link_target(const std::string& path) {
  // readlink adds no NUL, so the string is built from the returned length.
  char target[256];
  const ssize_t got = ::readlink(path.c_str(), target, sizeof target);
  return got < 0 ? "(no link)" : std::string(target, static_cast<std::size_t>(got));
}

TEST(SaveDecoded, FailureKeepsTheDocumentWhereverItLives) {
  struct Case {
    Place place;
    std::string_view chosen;
    bool unprivileged;
    std::string_view error;
  };
  constexpr std::string_view no_space = "파일을 저장할 수 없습니다: No space left on device";
  constexpr std::string_view read_only = "파일을 저장할 수 없습니다: Read-only file system";
  constexpr std::string_view denied = "파일을 저장할 수 없습니다: Permission denied";
  const Case cases[] = {
      {Place::full_disk, "place/doc", false, no_space},
      {Place::full_disk, "link", false, no_space},
      {Place::full_disk, "place/new", false, no_space},
      {Place::full_disk, "newlink", false, no_space},
      // No new file can be made; writing into the old one on a full disk
      // could lose it, so there is no falling back to that here.
      {Place::no_inodes, "place/doc", false, no_space},
      {Place::no_inodes, "link", false, no_space},
      {Place::read_only_disk, "place/doc", false, read_only},
      {Place::read_only_disk, "link", false, read_only},
      {Place::read_only_disk, "newlink", false, read_only},
      {Place::locked_folder, "place/doc", true, denied},
      {Place::locked_folder, "link", true, denied},
      {Place::locked_folder, "newlink", true, denied},
      {Place::locked_file, "place/doc", true, denied},
      {Place::locked_file, "link", true, denied},
      {Place::full_locked, "place/doc", true, no_space},
      {Place::full_locked, "link", true, no_space},
  };
  // 64 KiB is four times the 16 KiB full disk, so the save there can never fit.
  const std::string data(64 * 1024, 'x');
  std::vector<std::string> skipped;
  for (const auto& c : cases) {
    const std::string shown =
        std::string(c.chosen) + " in place " + std::to_string(static_cast<int>(c.place));
    const TestFolder folder;
    // A child of its own for each case: its mounts and privileges go with it.
    const std::string left = in_child([&]() -> std::string {
      if (auto refused = prepare_place(folder, c.place); !refused.empty()) return "skip " + refused;
      const auto attempt = [&] { return save(folder.path(std::string(c.chosen)), data); };
      // The result line is followed by the document's first 40 characters, the names in place and
      // beside it, and both link targets. One comparison thus covers everything a failed save
      // could have touched.
      std::string seen = (c.unprivileged ? as_unprivileged(attempt) : attempt()) + "\n";
      const std::string doc = folder.read("place/doc");
      seen += "doc: " + doc.substr(0, 40) + (doc.size() > 40 ? "..." : "") + "\nplace:";
      for (const auto& name : folder.entries("place")) seen += " " + name;
      seen += "\nbeside:";
      for (const auto& name : folder.entries()) seen += " " + name;
      seen += "\nlinks: " + link_target(folder.path("link")) + " " +
              link_target(folder.path("newlink"));
      return seen;
    });
    // Children that could not set up their place report 'skip'; these are collected so that the
    // remaining cases still run.
    if (left.starts_with("skip ")) {
      skipped.push_back(shown + ": " + left.substr(5));
      continue;
    }
    // Every case expects its own error, the old document, only doc in place, no new names beside
    // it and both links unchanged.
    EXPECT_EQ(left, std::string(c.error) + "\ndoc: " + std::string(old_document) +
                        "\nplace: doc\nbeside: link newlink place\nlinks: place/doc place/new")
        << shown;
  }
  if (!skipped.empty()) {
    std::string why;
    for (const auto& line : skipped) why += "\n  " + line;
    // Skipping comes only after every case has run, so the reason lists each case that needed a
    // tmpfs.
    GTEST_SKIP() << skipped.size() << " of the cases need a tmpfs mounted:" << why;
  }
}

}  // namespace
}  // namespace pexo::commands
