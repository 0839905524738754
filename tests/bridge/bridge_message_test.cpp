/*
 * Tests decode_message against the texts the page script writes. A text that does not begin with
 * the drawn key is Dropped and gets no answer. A keyed text with a bad shape becomes Malformed,
 * with a reason the page is given. A good one becomes an Announcement or a Call. One key is drawn
 * per test process and shared, and keyed builds texts that open with it exactly as the page script
 * does.
 */
#include "framework/bridge/bridge_message.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pexo::fw::bridge {
namespace {

using nlohmann::json;

// Drawn once on first use; the dereference relies on draw succeeding, which the key test checks.
const BridgeKey& test_key() {
  static const BridgeKey key = *BridgeKey::draw();
  return key;
}

std::string k() {
  return std::string(test_key().text());
}

// The text of a message with the right key, then `rest` (which starts with "," or "}").
std::string keyed(std::string_view rest) {
  return "{\"key\":\"" + k() + "\"" + std::string(rest);
}

// Gives depth opening brackets then as many closing ones; for example nested(2) is "[[]]". It is
// used to probe the nesting limit.
std::string nested(std::size_t depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

}  // namespace

// These sit in the bridge namespace itself, not the anonymous one, because gtest finds PrintTo by
// argument-dependent lookup in the namespace of the printed type.
void PrintTo(const Malformed& m, std::ostream* out) {
  *out << "Malformed(" << m.reason << ")";
}
void PrintTo(const Call& m, std::ostream* out) {
  *out << "Call(" << m.command << ", " << m.args.dump() << ")";
}

namespace {

struct Case {
  std::string name;
  std::string text;
  Message expected;
};

// Round trips: what encode_announcement and encode_call produce decodes back to equal values,
// including nested arguments with null, boolean and fractional numbers.
TEST(BridgeMessage, DecodesWhatThePageScriptSends) {
  EXPECT_EQ(decode_message(encode_announcement(k(), "d1"), test_key()),
            Message(Announcement{"d1"}));
  const json args = {{"path", "/tmp/a b"}, {"n", 3}, {"list", {1, "x", nullptr, true, 2.5}}};
  EXPECT_EQ(decode_message(encode_call(k(), "d1", "read_local_file", args), test_key()),
            Message(Call{"d1", "read_local_file", args}));
  // The page script writes exactly this form.
  EXPECT_EQ(decode_message(keyed(R"(,"doc":"abc","cmd":"plugin:opener|open_url","args":{}})"),
                           test_key()),
            Message(Call{"abc", "plugin:opener|open_url", json::object()}));
}

// Two outcomes are told apart here. Anything lacking the exact key as the first member is Dropped,
// even when it has other faults. Once the key matches, every fault is reported as Malformed with a
// reason.
TEST(BridgeMessage, DropsEverythingWithoutTheKeyAndRejectsTheRest) {
  const std::string forged = "{\"key\":\"" + std::string(32, '0') + "\",\"doc\":\"d\"}";
  // Positions count from 1; the head with the key is 41 bytes.
  const Case cases[] = {
      // No key, a wrong one, or not the page script's form: dropped unanswered.
      {"empty", "", Dropped{}},
      {"not JSON", "hello", Dropped{}},
      {"a JSON string", "\"" + k() + "\"", Dropped{}},
      {"a number", "42", Dropped{}},
      {"null", "null", Dropped{}},
      {"an array", "[\"" + k() + "\"]", Dropped{}},
      {"empty object", "{}", Dropped{}},
      {"no key", R"({"doc":"d","cmd":"x","args":{}})", Dropped{}},
      {"forged key", forged, Dropped{}},
      {"key not first", R"({"doc":"d","key":")" + k() + "\"}", Dropped{}},
      {"key of another type", R"({"key":12,"doc":"d"})", Dropped{}},
      {"key as an object", R"({"key":{"k":")" + k() + "\"}}", Dropped{}},
      {"key with a trailing space", "{\"key\":\"" + k() + " \",\"doc\":\"d\"}", Dropped{}},
      {"nesting before the key", "{\"x\":" + nested(100'000) + "}", Dropped{}},
      {"deep array at the top", nested(100'000), Dropped{}},
      {"invalid UTF-8 before the key", "{\"k\xff\":1}", Dropped{}},
      {"truncated before the key value", "{\"key\":", Dropped{}},
      // The key, but no call that can be served: rejected with the reason.
      {"no document", keyed("}"), Malformed{"the message names no document"}},
      {"document of another type", keyed(R"(,"doc":7})"),
       Malformed{"the message's document id is not a string"}},
      {"empty document", keyed(R"(,"doc":""})"),
       Malformed{"the message's document id is not valid"}},
      {"document too long", keyed(",\"doc\":\"" + std::string(65, 'a') + "\"}"),
       Malformed{"the message's document id is not valid"}},
      {"command of another type", keyed(R"(,"doc":"d","cmd":["x"],"args":{}})"),
       Malformed{"the command name is not a string"}},
      {"arguments without command", keyed(R"(,"doc":"d","args":{}})"),
       Malformed{"the message has arguments but no command"}},
      {"unknown member", keyed(R"(,"doc":"d","extra":1})"),
       Malformed{"the message has an unknown member \"extra\""}},
      {"key twice", keyed(",\"key\":\"" + k() + "\",\"doc\":\"d\"}"),
       Malformed{"the message has the member \"key\" twice"}},
      {"command twice", keyed(R"(,"doc":"d","cmd":"a","cmd":"b","args":{}})"),
       Malformed{"the message has the member \"cmd\" twice"}},
      {"not JSON after the key", keyed(",\"doc\":\"d\",}"),
       Malformed{"the message is not valid JSON (at byte 53)"}},
      {"trailing text", keyed(R"(,"doc":"d"} x)"),
       Malformed{"the message is not valid JSON (at byte 54)"}},
      {"invalid UTF-8 in an argument",
       keyed(",\"doc\":\"d\",\"cmd\":\"x\",\"args\":{\"a\":\"\xc3\x28\"}}"),
       Malformed{"the message is not valid JSON (at byte 77)"}},
      {"lone surrogate in an argument", keyed(R"(,"doc":"d","cmd":"x","args":{"a":"\ud800"}})"),
       Malformed{"the message is not valid JSON (at byte 82)"}},
      {"number out of range", keyed(R"(,"doc":"d","cmd":"x","args":{"a":1e400}})"),
       Malformed{"the message is not valid JSON (at byte 79)"}},
      {"nesting 100,000 deep",
       keyed(",\"doc\":\"d\",\"cmd\":\"x\",\"args\":" + nested(100'000) + "}"),
       Malformed{"the arguments nest deeper than 128 levels"}},
  };
  // Byte positions in the JSON errors count from 1 after the 41-byte head. For ",\"doc\":\"d\",}"
  // the characters after the head run from 42 (",") to 52 (the second ","), so the stray "}" is
  // byte 53.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decode_message(c.text, test_key()), c.expected);
  }
}

// Only the whole text's size and the depth of the arguments are limited; a single long member is
// not.
TEST(BridgeMessage, KeepsLargeTextsAndBoundsTheRest) {
  // A command name of 1 MB is only a name: the tables refuse it later.
  const std::string long_name(1 << 20, 'n');
  // A 1 MB command name still decodes into a Call unchanged.
  const auto named = decode_message(encode_call(k(), "d", long_name, json::object()), test_key());
  ASSERT_TRUE(std::holds_alternative<Call>(named));
  EXPECT_EQ(std::get<Call>(named).command, long_name);

  // 128 levels pass, 129 do not.
  const auto at_limit = decode_message(
      keyed(",\"doc\":\"d\",\"cmd\":\"x\",\"args\":" + nested(128) + "}"), test_key());
  // nested(128) sits exactly at the depth limit and is accepted, while the 100,000-deep case above
  // is refused with the limit named.
  EXPECT_TRUE(std::holds_alternative<Call>(at_limit));

  // Over the size limit: refused right after the key, before the rest is read.
  std::string huge = keyed(",\"doc\":\"d\",\"cmd\":\"x\",\"args\":\"");
  // The argument string alone is max_message_size bytes, so the whole text exceeds the limit by
  // its head and tail.
  huge.append(max_message_size, 'A');
  huge += "\"}";
  EXPECT_EQ(decode_message(huge, test_key()),
            Message(Malformed{"the message is larger than 134217728 bytes"}));
  // Index 9 is the key's second character, since "{\"key\":\"" fills indices 0 to 7. The
  // replacement keeps the key hex and full length but wrong, and the text is then dropped rather
  // than reported as too large. So the size is judged only after the key matches.
  huge[9] = huge[9] == 'a' ? 'b' : 'a';  // a wrong key on the same text is dropped
  EXPECT_EQ(decode_message(huge, test_key()), Message(Dropped{}));
  // So is one that does not begin with the key, as the page script writes it,
  // without the parser reading its way to a key further on.
  std::string keyless = "\"";
  // A bare top-level string over the size limit has no key at its start and is dropped.
  keyless.append(max_message_size, 'A');
  keyless += '"';
  EXPECT_EQ(decode_message(keyless, test_key()), Message(Dropped{}));
  std::string key_later = "{\"doc\":\"d\",\"args\":\"";
  key_later.append(max_message_size, 'A');
  // keyed("}").substr(1) removes the opening brace, appending "\"key\":\"<key>\"}". The right key
  // then appears only after the oversized member, which still counts as not beginning with the
  // key.
  key_later += "\"," + keyed("}").substr(1);
  EXPECT_EQ(decode_message(key_later, test_key()), Message(Dropped{}));
}

TEST(BridgeMessage, ArgumentsKeepTheLastOfDuplicateNamesAndAnyShape) {
  const auto decoded = decode_message(
      keyed(R"(,"doc":"d","cmd":"x","args":{"a":1,"a":{"b":[]},"c":"\u00e9\ud83d\ude00"}})"),
      test_key());
  ASSERT_TRUE(std::holds_alternative<Call>(decoded));
  EXPECT_EQ(std::get<Call>(decoded).args, json::parse(R"({"a":{"b":[]},"c":"é😀"})"));

  // args may be any JSON value, not only an object, and it is kept as sent.
  const std::pair<std::string, json> shapes[] = {
      {"null", nullptr}, {"\"text\"", "text"}, {"[1,2]", json::array({1, 2})}, {"-5", -5}};
  for (const auto& [text, value] : shapes) {
    const auto call =
        decode_message(keyed(R"(,"doc":"d","cmd":"x","args":)" + text + "}"), test_key());
    ASSERT_TRUE(std::holds_alternative<Call>(call)) << text;
    EXPECT_EQ(std::get<Call>(call).args, value) << text;
  }
  // No arguments at all: an empty object.
  const auto bare = decode_message(keyed(R"(,"doc":"d","cmd":"x"})"), test_key());
  ASSERT_TRUE(std::holds_alternative<Call>(bare));
  EXPECT_EQ(std::get<Call>(bare).args, json::object());
}

}  // namespace
}  // namespace pexo::fw::bridge
