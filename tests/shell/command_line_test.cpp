/*
 * Checks scan_pending_file, which skips argument zero and returns the first later argument,
 * exactly as typed, that names an existing regular file. The fixture fills a temporary folder with
 * files, links, a folder, a FIFO and a non-UTF-8 name, then makes it the current folder so
 * relative arguments resolve there. A bare name starting with "-" counts as an option. Empty,
 * missing, non-regular and non-UTF-8 arguments are passed over, while links are followed to their
 * target. The argc/argv overload reads only the first argc entries.
 */
#include "src/lib/command_line.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace pexo::shell {
namespace {

namespace fs = std::filesystem;

// A temporary folder, made the current folder for the test's life, holding:
// notes.txt, a.txt, 문서.txt, a file named "-x", a file named "-", a folder,
// a link to notes.txt, a broken link, a FIFO and a file with a non-UTF-8 name.
class CommandLineScan : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp fills in the X characters of this stack buffer, which then names the new folder.
    char pattern[] = "/tmp/pexo-cmdline-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
    old_cwd_ = fs::current_path();
    // The current folder is process-wide state; TearDown restores it before the folder is removed.
    fs::current_path(root_);
    for (const char* name : {"notes.txt", "a.txt", "문서.txt", "-x", "-", "\xff\xfe.txt"}) {
      std::ofstream(name) << "x";
    }
    fs::create_directory("folder");
    // Link targets are relative, so "link" resolves to notes.txt in this folder and "broken" to a
    // name that does not exist.
    fs::create_symlink("notes.txt", "link");
    fs::create_symlink("nowhere.txt", "broken");
    ASSERT_EQ(::mkfifo("fifo", 0600), 0);
  }
  void TearDown() override {
    fs::current_path(old_cwd_);
    fs::remove_all(root_);
  }

  static std::optional<std::string> scan(std::vector<std::string> rest) {
    // Argument zero is a program name and is never considered, so the case's arguments start at
    // index one.
    std::vector<std::string_view> args{"pexo-ravude"};
    for (const auto& arg : rest) args.emplace_back(arg);
    return scan_pending_file(args);
  }

  fs::path root_;
  fs::path old_cwd_;
};

struct Case {
  const char* what;
  std::vector<std::string> args;
  std::optional<std::string> expected;
};

TEST_F(CommandLineScan, TakesTheFirstArgumentNamingAFile) {
  // The absolute path begins with "/", not "-", so the file named "-x" is found this way though
  // its bare name reads as an option.
  const std::string abs_dash = (root_ / "-x").string();
  const std::string abs_notes = (root_ / "notes.txt").string();
  const std::vector<Case> cases = {
      {"no arguments", {}, std::nullopt},
      {"option then a relative file", {"-x", "notes.txt"}, "notes.txt"},
      {"hyphen file by bare name is an option", {"-x"}, std::nullopt},
      {"lone hyphen is an option even as a file", {"-", "a.txt"}, "a.txt"},
      {"hyphen file behind a relative folder", {"./-x"}, "./-x"},
      {"hyphen file by absolute path", {abs_dash}, abs_dash},
      {"directory then a file", {"folder", "notes.txt"}, "notes.txt"},
      {"two files: the first", {"a.txt", "notes.txt"}, "a.txt"},
      {"empty argument skipped", {"", "notes.txt"}, "notes.txt"},
      {"missing path skipped", {"missing.txt", "a.txt"}, "a.txt"},
      {"link to a file", {"link"}, "link"},
      {"broken link skipped", {"broken", "a.txt"}, "a.txt"},
      {"FIFO is not a regular file", {"fifo", "a.txt"}, "a.txt"},
      {"kept exactly as typed", {"folder/../notes.txt"}, "folder/../notes.txt"},
      {"trailing slash on a file fails", {"notes.txt/", "a.txt"}, "a.txt"},
      {"absolute path", {abs_notes}, abs_notes},
      {"UTF-8 name", {"문서.txt"}, "문서.txt"},
      {"non-UTF-8 name skipped though it exists", {"\xff\xfe.txt", "a.txt"}, "a.txt"},
      {"only options and non-files", {"-v", "--help", "folder", ""}, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(scan(c.args), c.expected) << c.what;
  }
}

TEST_F(CommandLineScan, PassesOverArgumentZero) {
  // The only entry is argument zero; it names a real file yet is skipped.
  const std::vector<std::string_view> only_program{"notes.txt"};
  EXPECT_EQ(scan_pending_file(only_program), std::nullopt);
  const char* argv[] = {"a.txt", "-x", "notes.txt", nullptr};
  // With argc 3, "a.txt" is argument zero and "-x" an option, so "notes.txt" is chosen.
  EXPECT_EQ(scan_pending_file(3, argv), "notes.txt");
  // argc 0 reads no entry at all.
  EXPECT_EQ(scan_pending_file(0, argv), std::nullopt);
}

}  // namespace
}  // namespace pexo::shell
