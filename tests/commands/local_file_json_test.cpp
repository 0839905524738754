/*
 * Checks the JSON record for a local file. write_file_record appends an object with the members
 * name, size and base64, in that order. A LocalFile, whether built from content or read from disk,
 * must give exactly that text. reply_file_record turns a LocalFile or an error string into a reply
 * value. Expected strings are compared byte for byte, so member order and escaping are both under
 * test.
 */
#include "src/lib/commands/local_file_json.hpp"

#include <gtest/gtest.h>

#include <optional>

#include "base64/base64.hpp"
#include "tests/commands/test_folder.hpp"

namespace pexo::commands {
namespace {

using test_support::TestFolder;

// Views the string's bytes as unsigned bytes; the span stays valid only while the string's storage
// lives, which holds for the literals and locals used here.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(FileRecordJson, MembersInOrderWithTheNameEscaped) {
  struct Case {
    std::string_view name;
    std::uint64_t size;
    std::string_view base64;
    std::string_view json;
  };
  const Case cases[] = {
      {"a.txt", 3, "QUJD", R"({"name":"a.txt","size":3,"base64":"QUJD"})"},
      {"document", 0, "", R"({"name":"document","size":0,"base64":""})"},
      {"q\"b\\c\x01"
       "d\n\t\x1F\x7F/",
       18446744073709551615ULL, "QQ==",
       "{\"name\":\"q\\\"b\\\\c\\u0001d\\n\\t\\u001f\x7F/\",\"size\":18446744073709551615,"
       "\"base64\":\"QQ==\"}"},
      {"보고서 \uFFFD.hwp", 52'428'800,
       "AAA=", R"({"name":"보고서 �.hwp","size":52428800,"base64":"AAA="})"},
  };
  for (const auto& c : cases) {
    // The prefix shows that the writer appends to out rather than replacing it.
    std::string out = "prefix:";
    write_file_record(out, c.name, c.size, c.base64);
    EXPECT_EQ(out, "prefix:" + std::string(c.json)) << c.name;
  }
}

TEST(FileRecordJson, RecordTextEqualsTheWrittenForm) {
  // Lengths 0 to 4 cover every base64 padding case, and the last entry holds bytes that are not
  // UTF-8.
  for (const std::string_view content : {"", "A", "AB", "ABC", "ABCD", "\xFF\xFE\xFD\xFC\xFB"}) {
    const LocalFile file = LocalFile::from_content("n\"ame", bytes_of(content));
    const std::string base64 = base64::encode(content);
    std::string expected;
    write_file_record(expected, "n\"ame", content.size(), base64);
    EXPECT_EQ(file.json_text(), expected);
    EXPECT_EQ(file.base64(), base64);
    EXPECT_EQ(file.size(), content.size());
    EXPECT_EQ(file.name(), "n\"ame");
  }
}

TEST(FileRecordJson, ReadFileGivesItsJsonByteForByte) {
  const TestFolder folder;
  folder.write("q\"\\\x01.txt", "Hello");
  const auto outcome = read_file_record(folder.path("q\"\\\x01.txt"));
  ASSERT_TRUE(outcome.has_value()) << outcome.error();
  EXPECT_EQ(outcome->json_text(),
            "{\"name\":\"q\\\"\\\\\\u0001.txt\",\"size\":5,\"base64\":\"SGVsbG8=\"}");
  // The text is valid JSON with the three members.
  const auto parsed = nlohmann::json::parse(outcome->json_text());
  EXPECT_EQ(parsed["name"], "q\"\\\x01.txt");
  EXPECT_EQ(parsed["size"], 5);
  EXPECT_EQ(parsed["base64"], "SGVsbG8=");
  // A LocalFile built from *outcome hands over its text through take_json_text, and that text must
  // equal json_text of the source.
  EXPECT_EQ(LocalFile(*outcome).take_json_text(), outcome->json_text());
}

// Keeps whatever value the reply's callback receives; value stays empty until the reply is called,
// so the test can tell that a call happened.
struct Captured {
  std::optional<fw::ReplyValue> value;
  fw::Reply reply{[this](fw::ReplyValue v) { value = std::move(v); }};
};

TEST(FileRecordJson, ReplyResolvesWithTheRecordOrRejectsWithTheText) {
  {
    Captured call;
    reply_file_record(LocalFile::from_content("a.bin", bytes_of("AB")), call.reply);
    ASSERT_TRUE(call.value.has_value());
    ASSERT_TRUE(call.value->has_value());
    EXPECT_EQ(**call.value, nlohmann::json::parse(R"({"name":"a.bin","size":2,"base64":"QUI="})"));
  }
  {
    Captured call;
    // An error outcome must reach the reply as a rejection carrying the same text unchanged.
    reply_file_record(std::unexpected(std::string("파일이 아닙니다.")), call.reply);
    ASSERT_TRUE(call.value.has_value());
    ASSERT_FALSE(call.value->has_value());
    EXPECT_EQ(call.value->error(), "파일이 아닙니다.");
  }
}

}  // namespace
}  // namespace pexo::commands
