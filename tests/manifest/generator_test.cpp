/*
 * Tests the build-time asset generator and the runtime table over its output. Files written into a
 * TemporaryFolder go through collect_asset_files, which turns them into slash-prefixed keys with
 * their bytes, and then through build_asset_table, which lays out a perfect hash. BuiltTable wraps
 * that result as an AssetTable, so lookups can be checked for every key and for keys that nearly
 * match one. Other tests check the pieces alone: the hash layout, the C++ literal writer and
 * write_if_changed. One test also checks the table generated during the build against the fixture
 * folder on disk.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "manifest/asset_table.hpp"
#include "manifest/generator/asset_files.hpp"
#include "manifest/generator/asset_table_builder.hpp"
#include "manifest/generator/cpp_literals.hpp"
#include "manifest/generator/file_bytes.hpp"
#include "manifest/generator/perfect_hash_layout.hpp"
#include "manifest/generator/write_if_changed.hpp"

namespace pexo::manifest {

// Generated at build time from tests/manifest/fixtures/site.
AssetTable fixture_site_assets();

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Gives each test its own empty folder, named after the running test and the process id so that
// neither tests nor parallel test processes share one. It must be built while a test runs, since
// it reads the current test's name. The folder and all in it are removed when the object is
// destroyed.
class TemporaryFolder {
 public:
  TemporaryFolder() {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ = fs::temp_directory_path() /
            ("pexo-manifest-" + std::string(test->name()) + "-" + std::to_string(::getpid()));
    // Clears anything left under the same name, so the test starts from an empty folder.
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TemporaryFolder() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  // Not copyable, because two owners would both delete the same folder.
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  [[nodiscard]] const fs::path& path() const { return path_; }

  // Creates the missing parent folders first, so nested paths such as a/b/c.txt work; binary mode
  // keeps the contents byte for byte.
  void write(const fs::path& relative, std::string_view contents) const {
    fs::create_directories((path_ / relative).parent_path());
    std::ofstream(path_ / relative, std::ios::binary) << contents;
  }

 private:
  fs::path path_;
};

// The runtime table over a generated layout held in memory.
class BuiltTable {
 public:
  explicit BuiltTable(generator::BuiltAssetTable built) : built_(std::move(built)) {
    // Copies the key and stored bytes of each built entry, in the built order, into the entry type
    // the runtime map takes.
    for (const auto& entry : built_.entries) entries_.push_back({entry.key, entry.stored});
  }
  // Only the asset map is filled: the second argument and the CspHashMap are empty, so only asset
  // lookups and iteration are exercised here.
  [[nodiscard]] AssetTable table() const {
    return AssetTable(AssetMap{built_.hash_key, built_.displacements, entries_}, {},
                      CspHashMap{built_.hash_key, {}, {}});
  }
  [[nodiscard]] const generator::BuiltAssetTable& built() const { return built_; }

 private:
  generator::BuiltAssetTable built_;
  std::vector<PerfectHashEntry<StoredBytes>> entries_;
};

// Keys that differ from a stored key by little: each must miss unless it is
// itself stored.
std::vector<std::string> near_misses(const std::string& key) {
  // The key must not be empty. For /a.txt the misses are a.txt, /a.txtx, /a.txt/, /a.tx, /a.txu
  // (the last byte with its low bit flipped) and //a.txt.
  std::string changed = key;
  changed.back() = static_cast<char>(changed.back() ^ 1);
  return {key.substr(1), key + "x", key + "/", key.substr(0, key.size() - 1), changed, "/" + key};
}

// Keys and contents differ for every file. For example, i = 4 gives pages/file4.txt holding
// "contents of file 4!!!!", and i = 3 gives file3.txt at the top with three marks.
std::map<std::string, std::string> files_of_count(std::size_t count) {
  std::map<std::string, std::string> files;
  for (std::size_t i = 0; i < count; ++i) {
    // Spread over a few nested folders, with contents unique to each file.
    const std::string folder = i % 3 == 0 ? "" : i % 3 == 1 ? "pages/" : "assets/deep/er/";
    files[folder + "file" + std::to_string(i) + ".txt"] =
        "contents of file " + std::to_string(i) + std::string(i % 7, '!');
  }
  return files;
}

class GeneratedTable : public ::testing::TestWithParam<std::size_t> {};

TEST_P(GeneratedTable, EveryKeyHitsAndNearMissesMiss) {
  const std::size_t count = GetParam();
  TemporaryFolder folder;
  const auto files = files_of_count(count);
  for (const auto& [path, contents] : files) folder.write(path, contents);

  // The folder goes through the generator's two steps, collect and then build; either step's error
  // text is shown on failure.
  auto collected = generator::collect_asset_files(folder.path());
  ASSERT_TRUE(collected.has_value()) << collected.error();
  // Confirms that no file was skipped or counted twice.
  ASSERT_EQ(collected->size(), count);
  auto built = generator::build_asset_table(std::move(*collected));
  ASSERT_TRUE(built.has_value()) << built.error();
  const BuiltTable holder(std::move(*built));
  const AssetTable table = holder.table();

  EXPECT_EQ(holder.built().entries.size(), count);
  // There is one displacement per five keys, rounded up: 0 keys give 0, 1 gives 1, 7 give 2 and
  // 400 give 80.
  EXPECT_EQ(holder.built().displacements.size(), (count + 4) / 5);
  // Every stored key is gathered first, so a near miss that happens to be another stored key is
  // not expected to miss.
  std::set<std::string> keys;
  for (const auto& [path, contents] : files) keys.insert("/" + path);
  for (const auto& [path, contents] : files) {
    const std::string key = "/" + path;
    const auto got = table.get(key);
    ASSERT_TRUE(got.has_value()) << key;
    EXPECT_EQ(std::string(got->begin(), got->end()), contents) << key;
    for (const std::string& miss : near_misses(key)) {
      if (!keys.contains(miss)) {
        EXPECT_FALSE(table.get(miss).has_value()) << miss;
      }
    }
  }
  // The bare root and the empty string miss, even though every stored key begins with a slash.
  EXPECT_FALSE(table.get("/").has_value());
  EXPECT_FALSE(table.get("").has_value());
  EXPECT_EQ(table.iterate().size(), count);
}

// Zero covers the empty table, and 400 a layout with 80 displacements.
INSTANTIATE_TEST_SUITE_P(FileCounts, GeneratedTable, ::testing::Values(0U, 1U, 2U, 7U, 50U, 400U));

// With one key the layout needs no displacement: its single pair is (0, 0), and the build keeps
// first_hash_key.
TEST(GeneratedTable, OneFileHasTheSinglePairZeroZero) {
  TemporaryFolder folder;
  folder.write("index.html", "<p>");
  auto built = generator::build_asset_table(*generator::collect_asset_files(folder.path()));
  ASSERT_TRUE(built.has_value());
  ASSERT_EQ(built->displacements.size(), 1U);
  EXPECT_EQ(built->displacements[0].d1, 0U);
  EXPECT_EQ(built->displacements[0].d2, 0U);
  EXPECT_EQ(built->hash_key, generator::first_hash_key);
}

// Keys are the paths below the folder with forward slashes and a leading slash, sorted by byte
// value: /a/b/c.txt comes before /a/z.txt because b sorts before z, and both come before /b.txt.
// The empty folder adds no key.
TEST(AssetFiles, KeysAreSlashPathsBelowTheFolderInKeyOrder) {
  TemporaryFolder folder;
  folder.write("b.txt", "b");
  folder.write("a/z.txt", "z");
  folder.write("a/b/c.txt", "c");
  fs::create_directories(folder.path() / "empty");
  const auto files = generator::collect_asset_files(folder.path());
  ASSERT_TRUE(files.has_value());
  std::vector<std::string> keys;
  for (const auto& file : *files) keys.push_back(file.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"/a/b/c.txt", "/a/z.txt", "/b.txt"}));
  // Index 1 is /a/z.txt, whose bytes are the single z written above.
  EXPECT_EQ((*files)[1].bytes, Bytes{'z'});
  // A folder that does not exist is an error, not an empty list.
  EXPECT_FALSE(generator::collect_asset_files(folder.path() / "missing").has_value());
}

// Two equal keys would need the same slot, so the layout is refused.
TEST(PerfectHashLayout, DuplicateKeysAreRefused) {
  const std::vector<std::string_view> keys = {"/a", "/b", "/a"};
  EXPECT_FALSE(generator::lay_out_perfect_hash(keys).has_value());
}

// slots maps each slot to the index of the key placed there; seen catches an index used twice, and
// the size check means every key has a slot.
TEST(PerfectHashLayout, SlotsArePermutationOfTheKeys) {
  std::vector<std::string> owned;
  for (int i = 0; i < 100; ++i) owned.push_back("/k" + std::to_string(i));
  const std::vector<std::string_view> keys(owned.begin(), owned.end());
  const auto layout = generator::lay_out_perfect_hash(keys);
  ASSERT_TRUE(layout.has_value());
  std::vector<bool> seen(keys.size());
  ASSERT_EQ(layout->slots.size(), keys.size());
  for (std::size_t slot = 0; slot < keys.size(); ++slot) {
    const std::size_t key = layout->slots[slot];
    ASSERT_LT(key, keys.size());
    EXPECT_FALSE(seen[key]);
    seen[key] = true;
    // The lookup's own arithmetic sends the key to the slot it was placed in.
    const KeyHash hash = hash_key_text(keys[key], layout->hash_key);
    // The key's g hash picks its displacement pair, modulo the number of pairs; displaced_index
    // then combines the hash, the pair and the key count into the slot.
    const Displacement d = layout->displacements[hash.g % layout->displacements.size()];
    EXPECT_EQ(displaced_index(hash, d, static_cast<std::uint32_t>(keys.size())), slot);
  }
}

// fixture_site_assets is generated during the build from the fixture folder; walking that folder
// again checks the generated table byte for byte against the files.
TEST(FixtureSite, TheBuildsGeneratedTableServesEveryFileOfTheFolder) {
  const fs::path root = PEXO_SOURCE_DIR "/tests/manifest/fixtures/site";
  const AssetTable table = fixture_site_assets();
  std::set<std::string> expected_keys;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    // lexically_relative and generic_string give forward-slash keys on every platform, in the same
    // form the table stores.
    const std::string key = "/" + entry.path().lexically_relative(root).generic_string();
    expected_keys.insert(key);
    const auto got = table.get(key);
    ASSERT_TRUE(got.has_value()) << key;
    EXPECT_EQ(*got, *generator::read_file_bytes(entry.path())) << key;
  }
  // The fixture folder holds seven files, one of them with non-ASCII letters and a space in its
  // name.
  EXPECT_EQ(expected_keys.size(), 7U);
  EXPECT_TRUE(expected_keys.contains("/docs/한글 이름.txt"));
  std::set<std::string> iterated;
  for (const auto& [key, stored] : table.iterate()) iterated.emplace(key);
  EXPECT_EQ(iterated, expected_keys);
  // A folder name is not a key, with or without a trailing slash.
  EXPECT_FALSE(table.get("/docs").has_value());
  EXPECT_FALSE(table.get("/css/").has_value());
}

// Path letters, digits and - _ . / are kept, and every other byte becomes a three-digit octal
// escape: the quote is \042, backslash \134, space \040, ? \077 and byte 0xff \377.
TEST(CppLiterals, EscapesEverythingButPlainPathCharacters) {
  EXPECT_EQ(generator::string_literal("/a-b_c.d/E9"), "\"/a-b_c.d/E9\"");
  // Octal escapes are three digits, so a digit after one is not swallowed.
  EXPECT_EQ(generator::string_literal("\"\\ 1?\xff"), "\"\\042\\134\\0401\\077\\377\"");
  // Each byte is written as 0x with two lowercase hex digits and a comma, and entries are
  // separated by spaces.
  EXPECT_EQ(generator::byte_list(Bytes{0x00, 0xab}, ""), "0x00, 0xab,");
  // Each entry such as 0x01, takes five characters plus one separator. When the seventeenth byte
  // starts a new line, the break replaces the sixteenth separator at index 16 * 6 - 1 = 95.
  EXPECT_EQ(generator::byte_list(Bytes(17, 1), "").find('\n'), 16U * 6 - 1);
}

// Checks by timestamp that an unchanged write leaves the file alone and a changed one replaces it.
TEST(WriteIfChanged, LeavesAnUnchangedFileAlone) {
  TemporaryFolder folder;
  const fs::path out = folder.path() / "out.cpp";
  ASSERT_TRUE(generator::write_if_changed(out, "one").has_value());
  const auto first_time = fs::last_write_time(out);
  // The pause lets a rewrite show up as a different modification time.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));

  ASSERT_TRUE(generator::write_if_changed(out, "one").has_value());
  EXPECT_EQ(fs::last_write_time(out), first_time);

  ASSERT_TRUE(generator::write_if_changed(out, "two").has_value());
  EXPECT_NE(fs::last_write_time(out), first_time);
  EXPECT_EQ(*generator::read_file_bytes(out), (Bytes{'t', 'w', 'o'}));
  // No temporary out.cpp.tmp is left beside the output.
  EXPECT_FALSE(fs::exists(folder.path() / "out.cpp.tmp"));
}

}  // namespace
}  // namespace pexo::manifest
