/*
 * Tests the local-file commands and file-address conversion with fake dialogs and a captured log.
 * save_local_file and open_local_file first check their arguments, then ask the dialog, then turn
 * a chosen file address into a path, and only then write or read the file, logging one line for
 * the path they use. Each step's failure comes back as the error text, and earlier failures leave
 * the dialog unshown or nothing logged. A cancelled dialog answers null. ChangeOnAccess lets one
 * test change a file while open_local_file is reading it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>
#include <vector>

#include "base64/base64.hpp"
#include "src/lib/commands/file_address.hpp"
#include "src/lib/commands/open_file.hpp"
#include "src/lib/commands/save_file.hpp"
#include "tests/commands/changing_file.hpp"
#include "tests/commands/test_folder.hpp"

namespace pexo::commands {
namespace {

using nlohmann::json;
using test_support::TestFolder;

// A dialog that records what it was asked and answers as told.
template <typename Settings>
struct FakeDialog {
  // An empty answer stands for a cancelled dialog; shown records the settings of each time the
  // dialog was opened.
  std::optional<ChosenFile> answer;
  std::vector<Settings> shown;

  // The function captures this, so the FakeDialog must outlive every call made through it;
  // Log::sink below has the same rule.
  std::function<std::optional<ChosenFile>(const Settings&)> function() {
    return [this](const Settings& settings) {
      shown.push_back(settings);
      return answer;
    };
  }
};

struct Log {
  std::vector<std::string> lines;
  LineSink sink() {
    return [this](std::string_view line) { lines.emplace_back(line); };
  }
};

ChosenFile path_choice(std::string path) {
  return {ChosenFile::Form::path, std::move(path)};
}
ChosenFile address_choice(std::string address) {
  return {ChosenFile::Form::file_address, std::move(address)};
}

TEST(FileAddress, ToPath) {
  struct Case {
    std::string_view address;
    std::string_view path;  // empty: not a path
  };
  // Percent escapes are decoded, the scheme and the host "localhost" match in any case, and query
  // and fragment are dropped. Malformed escapes stay as literal text. Other hosts, non-file
  // schemes, plain paths, and escapes that decode to NUL or to a slash are rejected.
  const Case cases[] = {
      {"file:///tmp/a%20b.txt", "/tmp/a b.txt"},
      {"file:///%ED%95%9C%EA%B8%80.hwp", "/한글.hwp"},
      {"FILE://localhost/x", "/x"},
      {"file://LocalHost/x", "/x"},
      {"file:/x/y", "/x/y"},
      {"file:///", "/"},
      {"file://", "/"},
      {"file:///a?q=1#f", "/a"},
      {"file:///a#f?", "/a"},
      {"file:///a%zz%4", "/a%zz%4"},
      {"file:///a%25b", "/a%b"},
      {"file:///a b", "/a b"},
      {"file://server/share/x", ""},
      {"file://127.0.0.1/x", ""},
      {"http://localhost/x", ""},
      {"file:x", ""},
      {"/tmp/x", ""},
      {"file:///a%00b", ""},
      {"file:///a%2Fb", ""},
      {"file:///a%2fb", ""},
  };
  for (const auto& c : cases) {
    const auto path = file_address_to_path(c.address);
    if (c.path.empty()) {
      ASSERT_FALSE(path.has_value()) << c.address << " gave " << *path;
      EXPECT_EQ(path.error(), "URL is not a valid path");
    } else {
      ASSERT_TRUE(path.has_value()) << c.address;
      EXPECT_EQ(*path, c.path) << c.address;
    }
  }
}

TEST(SaveLocalFile, BadArgumentsRejectBeforeAnyDialog) {
  struct Case {
    const char* args;
    const char* error;
  };
  // Arguments are checked in order, base64Data before suggestedName, and any non-object argument
  // reports base64Data as missing.
  const Case cases[] = {
      {R"({"suggestedName":"a"})",
       "invalid args `base64Data` for command `save_local_file`: command save_local_file missing "
       "required key base64Data"},
      {R"({"base64Data":5,"suggestedName":"a"})",
       "invalid args `base64Data` for command `save_local_file`: invalid type: integer `5`, "
       "expected a string"},
      {R"({"base64Data":null,"suggestedName":"a"})",
       "invalid args `base64Data` for command `save_local_file`: invalid type: null, expected a "
       "string"},
      // Read in order: "base64Data" is reported first.
      {R"({"base64Data":[],"suggestedName":1})",
       "invalid args `base64Data` for command `save_local_file`: invalid type: sequence, "
       "expected a string"},
      {R"({"base64Data":""})",
       "invalid args `suggestedName` for command `save_local_file`: command save_local_file "
       "missing required key suggestedName"},
      {R"({"base64Data":"","suggestedName":false})",
       "invalid args `suggestedName` for command `save_local_file`: invalid type: boolean "
       "`false`, expected a string"},
      {R"("text")",
       "invalid args `base64Data` for command `save_local_file`: command save_local_file missing "
       "required key base64Data"},
  };
  for (const auto& c : cases) {
    FakeDialog<SaveDialogSettings> dialog;
    Log log;
    const auto result = save_local_file(json::parse(c.args), dialog.function(), log.sink());
    ASSERT_FALSE(result.has_value()) << c.args;
    EXPECT_EQ(result.error(), c.error);
    // An argument error must stop the command before the dialog opens and before anything is
    // logged.
    EXPECT_TRUE(dialog.shown.empty());
    EXPECT_TRUE(log.lines.empty());
  }
}

TEST(SaveLocalFile, SavesAndAnswersThePath) {
  const TestFolder folder;
  FakeDialog<SaveDialogSettings> dialog{path_choice(folder.path("보고서.hwp")), {}};
  Log log;
  const auto result = save_local_file({{"base64Data", "SGVsbG8="}, {"suggestedName", "보고서.hwp"}},
                                      dialog.function(), log.sink());
  ASSERT_TRUE(result.has_value()) << result.error();
  EXPECT_EQ(*result, json(folder.path("보고서.hwp")));
  ASSERT_EQ(dialog.shown.size(), 1U);
  EXPECT_EQ(dialog.shown[0].suggested_name, "보고서.hwp");
  EXPECT_EQ(folder.read("보고서.hwp"), "Hello");
  EXPECT_EQ(log.lines,
            std::vector<std::string>{"[pexo] save_local_file: " + folder.path("보고서.hwp")});
}

TEST(SaveLocalFile, EmptyDataGivesAnEmptyFile) {
  const TestFolder folder;
  folder.write("doc", "old content");
  FakeDialog<SaveDialogSettings> dialog{path_choice(folder.path("doc")), {}};
  Log log;
  const auto result =
      save_local_file({{"base64Data", ""}, {"suggestedName", ""}}, dialog.function(), log.sink());
  ASSERT_TRUE(result.has_value()) << result.error();
  EXPECT_EQ(dialog.shown.at(0).suggested_name, "");
  EXPECT_EQ(folder.read("doc"), "");
}

TEST(SaveLocalFile, CancelAnswersNullAndDoesNothing) {
  FakeDialog<SaveDialogSettings> dialog;
  Log log;
  // The data is not valid base64, yet the answer is still null: a cancel ends the command before
  // the data is ever decoded.
  const auto result = save_local_file({{"base64Data", "not base64!"}, {"suggestedName", "a"}},
                                      dialog.function(), log.sink());
  ASSERT_TRUE(result.has_value()) << result.error();
  EXPECT_EQ(*result, json(nullptr));
  EXPECT_EQ(dialog.shown.size(), 1U);
  EXPECT_TRUE(log.lines.empty());
}

TEST(SaveLocalFile, UndecodableDataLeavesTheChosenFileAlone) {
  const TestFolder folder;
  folder.write("doc", "old content");
  // Encoding 100 bytes gives 136 characters; a newline put in at offset 76 shows up in the error
  // as symbol 10 at offset 76.
  std::string wrapped = base64::encode(std::string(100, 'x'));
  wrapped.insert(76, "\n");
  struct Case {
    std::string data;
    std::string error;
  };
  const Case cases[] = {
      {wrapped, "데이터를 해독할 수 없습니다: Invalid symbol 10, offset 76."},
      {"QUI", "데이터를 해독할 수 없습니다: Invalid padding"},
      {"QUJDR", "데이터를 해독할 수 없습니다: Invalid input length: 5"},
  };
  // Each bad input is tried both on the existing "doc" and on a "new" name. Neither gets written,
  // so "doc" keeps its old content and "new" is never made.
  for (const auto& c : cases) {
    for (const std::string name : {"doc", "new"}) {
      FakeDialog<SaveDialogSettings> dialog{path_choice(folder.path(name)), {}};
      Log log;
      const auto result = save_local_file({{"base64Data", c.data}, {"suggestedName", "doc"}},
                                          dialog.function(), log.sink());
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error(), c.error);
      EXPECT_EQ(dialog.shown.size(), 1U);
      EXPECT_TRUE(log.lines.empty());
    }
  }
  EXPECT_EQ(folder.read("doc"), "old content");
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"doc"});
}

TEST(SaveLocalFile, FileAddressesAndNamesThatAreNoValidUtf8) {
  const TestFolder folder;
  {
    FakeDialog<SaveDialogSettings> dialog{address_choice("file://" + folder.path("a%20b.txt")), {}};
    Log log;
    const auto result = save_local_file({{"base64Data", "QQ=="}, {"suggestedName", "a"}},
                                        dialog.function(), log.sink());
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ(*result, json(folder.path("a b.txt")));
    EXPECT_EQ(folder.read("a b.txt"), "A");
  }
  {
    FakeDialog<SaveDialogSettings> dialog{address_choice("file://server/share/a.txt"), {}};
    Log log;
    const auto result = save_local_file({{"base64Data", "QQ=="}, {"suggestedName", "a"}},
                                        dialog.function(), log.sink());
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), "경로를 확인할 수 없습니다: URL is not a valid path");
    EXPECT_TRUE(log.lines.empty());
  }
  {
    // A name with a byte that is not valid UTF-8 is answered and logged with U+FFFD in its place,
    // while the file on disk keeps the raw byte.
    FakeDialog<SaveDialogSettings> dialog{path_choice(folder.path("x\xFF.txt")), {}};
    Log log;
    const auto result = save_local_file({{"base64Data", "QQ=="}, {"suggestedName", "a"}},
                                        dialog.function(), log.sink());
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ(*result, json(folder.path("x\uFFFD.txt")));
    EXPECT_EQ(log.lines.at(0), "[pexo] save_local_file: " + folder.path("x\uFFFD.txt"));
    EXPECT_EQ(folder.read("x\xFF.txt"), "A");
  }
  EXPECT_EQ(folder.entries(), (std::vector<std::string>{"a b.txt", "x\xFF.txt"}));
}

TEST(SaveLocalFile, SaveFailureIsTheAnswer) {
  const TestFolder folder;
  FakeDialog<SaveDialogSettings> dialog{path_choice(folder.path("missing/doc")), {}};
  Log log;
  const auto result = save_local_file({{"base64Data", "QQ=="}, {"suggestedName", "doc"}},
                                      dialog.function(), log.sink());
  ASSERT_FALSE(result.has_value());
  // A missing parent folder fails the write; the error ends with the system's text for that errno,
  // and no line is logged.
  EXPECT_EQ(result.error(), "파일을 저장할 수 없습니다: No such file or directory");
  EXPECT_TRUE(log.lines.empty());
}

TEST(OpenLocalFile, BadArgumentsRejectBeforeAnyDialog) {
  struct Case {
    const char* args;
    const char* error;
  };
  const Case cases[] = {
      {R"({})",
       "invalid args `filters` for command `open_local_file`: command open_local_file missing "
       "required key filters"},
      {R"({"filters":"hwp"})",
       "invalid args `filters` for command `open_local_file`: invalid type: string \"hwp\", "
       "expected a sequence"},
      {R"({"filters":["hwp",2]})",
       "invalid args `filters` for command `open_local_file`: invalid type: integer `2`, "
       "expected a string"},
  };
  for (const auto& c : cases) {
    FakeDialog<OpenDialogSettings> dialog;
    Log log;
    const auto result = open_local_file(json::parse(c.args), dialog.function(), log.sink());
    ASSERT_FALSE(result.has_value()) << c.args;
    EXPECT_EQ(result.error(), c.error);
    EXPECT_TRUE(dialog.shown.empty());
    EXPECT_TRUE(log.lines.empty());
  }
}

TEST(OpenLocalFile, FiltersGoToTheDialogAsOneEntry) {
  struct Case {
    json filters;
    std::vector<FileFilter> shown;
  };
  // An empty filter list shows no filter at all; any other list becomes one entry with the
  // extensions exactly as given, duplicates, empty strings and case included.
  const std::vector<Case> cases = {
      {json::array(), {}},
      {{"hwp"}, {{"지원하는 파일", {"hwp"}}}},
      {{"docx", "HWP", "", "docx"}, {{"지원하는 파일", {"docx", "HWP", "", "docx"}}}},
  };
  for (const auto& c : cases) {
    FakeDialog<OpenDialogSettings> dialog;
    Log log;
    const auto result = open_local_file({{"filters", c.filters}}, dialog.function(), log.sink());
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_FALSE(result->has_value());  // cancelled
    ASSERT_EQ(dialog.shown.size(), 1U);
    EXPECT_EQ(dialog.shown[0].filters, c.shown) << c.filters;
    EXPECT_TRUE(log.lines.empty());
  }
}

TEST(OpenLocalFile, ReadsTheChosenFile) {
  const TestFolder folder;
  folder.write("보고서 1.hwp", "Hello");
  // The same file is chosen once as a path and once as a percent-encoded file address; both must
  // give the same record and log line.
  for (const ChosenFile& chosen :
       {path_choice(folder.path("보고서 1.hwp")),
        address_choice("file://" + folder.path("%EB%B3%B4%EA%B3%A0%EC%84%9C%201.hwp"))}) {
    FakeDialog<OpenDialogSettings> dialog{chosen, {}};
    Log log;
    const auto result = open_local_file({{"filters", {"hwp"}}}, dialog.function(), log.sink());
    ASSERT_TRUE(result.has_value()) << result.error();
    ASSERT_TRUE(result->has_value());
    EXPECT_EQ((*result)->json_text(), R"({"name":"보고서 1.hwp","size":5,"base64":"SGVsbG8="})");
    EXPECT_EQ(log.lines,
              std::vector<std::string>{"[pexo] open_local_file: " + folder.path("보고서 1.hwp")});
  }
}

TEST(OpenLocalFile, ReadErrorsComeAfterTheLine) {
  const TestFolder folder;
  folder.write("big", "");
  // 52,428,801 is one byte over 50 MiB, which is just over the limit named in the error; truncate
  // makes the file without writing its content.
  ASSERT_EQ(::truncate(folder.path("big").c_str(), 52'428'801), 0);
  test_support::make_socket(folder.path("socket"));
  struct Case {
    ChosenFile chosen;
    std::string error;
    bool logged;
  };
  // The logged flag shows the log line is written once the path is known, before the read fails,
  // but not when the address cannot become a path.
  const Case cases[] = {
      {path_choice(folder.path("big")), "파일이 너무 큽니다. 최대 50MB까지 열 수 있습니다.", true},
      {path_choice(folder.path()), "파일이 아닙니다.", true},
      {path_choice(folder.path("socket")), "파일이 아닙니다.", true},
      {address_choice("file://host/big"), "경로를 확인할 수 없습니다: URL is not a valid path",
       false},
  };
  for (const auto& c : cases) {
    FakeDialog<OpenDialogSettings> dialog{c.chosen, {}};
    Log log;
    const auto result =
        open_local_file({{"filters", json::array()}}, dialog.function(), log.sink());
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), c.error);
    EXPECT_EQ(log.lines.size(), c.logged ? 1U : 0U);
  }
}

TEST(OpenLocalFile, ChosenFileThatChangesWhileItIsRead) {
  using Trigger = test_support::ChangeOnAccess::Trigger;
  const TestFolder folder;
  const std::string path = folder.path("growing.log");
  struct Case {
    Trigger trigger;
    off_t after;
    bool too_large;  // otherwise the record of the file as it ends up
  };
  // The file starts at 1 MiB. It grows past the limit at the second read, grows before reading
  // begins at open, or shrinks to 300,001 bytes at the second read. In the last case the answer
  // must match the file as it ends, not its first length.
  const Case cases[] = {
      {Trigger::second_read, 52'428'801, true},
      {Trigger::open, 60'000'000, true},
      {Trigger::second_read, 300'001, false},
  };
  for (const auto& c : cases) {
    folder.write("growing.log", test_support::pattern_content(1024 * 1024));
    FakeDialog<OpenDialogSettings> dialog{path_choice(path), {}};
    Log log;
    OpenOutcome outcome = std::nullopt;
    {
      const test_support::ChangeOnAccess change(path, c.trigger, c.after);
      // GTEST_SKIP ends the whole test, not just this case.
      if (!change.available()) GTEST_SKIP() << "fanotify's permission events need root";
      outcome = open_local_file({{"filters", json::array()}}, dialog.function(), log.sink());
      // For second_read cases, the test can only pass if open_local_file reads the file at least
      // twice.
      ASSERT_TRUE(change.changed()) << c.after;
    }
    EXPECT_EQ(log.lines, std::vector<std::string>{"[pexo] open_local_file: " + path});
    if (c.too_large) {
      ASSERT_FALSE(outcome.has_value()) << c.after;
      EXPECT_EQ(outcome.error(), "파일이 너무 큽니다. 최대 50MB까지 열 수 있습니다.");
      continue;
    }
    ASSERT_TRUE(outcome.has_value() && outcome->has_value()) << c.after;
    const std::string now = folder.read("growing.log");
    EXPECT_EQ(
        json::parse((*outcome)->json_text()),
        (json{{"name", "growing.log"}, {"size", now.size()}, {"base64", base64::encode(now)}}));
  }
}

TEST(OpenLocalFile, ReplyForEachOutcome) {
  struct Captured {
    std::optional<fw::ReplyValue> value;
    // The reply callback captures this, so each Captured is built in place and never copied or
    // moved.
    fw::Reply reply{[this](fw::ReplyValue v) { value = std::move(v); }};
  };
  {
    Captured call;
    // An empty outcome, a cancel, resolves as JSON null, a LocalFile resolves as its record, and
    // an error rejects with its text.
    reply_open_outcome(std::nullopt, call.reply);
    ASSERT_TRUE(call.value && call.value->has_value());
    EXPECT_EQ(**call.value, json(nullptr));
  }
  {
    Captured call;
    const std::uint8_t content[] = {'A'};
    reply_open_outcome(std::optional<LocalFile>(LocalFile::from_content("a", content)), call.reply);
    ASSERT_TRUE(call.value && call.value->has_value());
    EXPECT_EQ(**call.value, json::parse(R"({"name":"a","size":1,"base64":"QQ=="})"));
  }
  {
    Captured call;
    reply_open_outcome(std::unexpected(std::string("파일이 아닙니다.")), call.reply);
    ASSERT_TRUE(call.value && !call.value->has_value());
    EXPECT_EQ(call.value->error(), "파일이 아닙니다.");
  }
}

}  // namespace
}  // namespace pexo::commands
