/*
 * Tests the base64 codec against the RFC 4648 vectors and the standard alphabet. It round-trips
 * random data through both the allocating and the buffer-filling forms of encode and decode. It
 * also pins down the exact message and error object for each kind of malformed input. The helpers
 * build byte vectors and broken texts from fixed seeds, so every input is the same on each run.
 * The rejection table relies on decode reporting only the first fault it meets.
 */
#include "base64/base64.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

namespace b64 = pexo::base64;

// Each char becomes one byte, and a char with the high bit set keeps its bit pattern through the
// conversion to uint8_t.
std::vector<std::uint8_t> bytes_of(std::string_view text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

// The generator is taken by reference so that successive calls continue one sequence; each byte is
// the low 8 bits of one draw.
std::vector<std::uint8_t> random_bytes(std::size_t n, std::mt19937& rng) {
  std::vector<std::uint8_t> bytes(n);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
  return bytes;
}

// The encoding of 100 bytes with a line break after every 76 characters.
std::string wrapped_text() {
  // Seed 1 keeps the text identical on every run. 100 bytes encode to 34 groups of 4, which is 136
  // characters, so splitting after 76 puts the line break at offset 76 with text on both sides of
  // it.
  std::mt19937 rng(1);
  const std::string text = b64::encode(random_bytes(100, rng));
  return text.substr(0, 76) + "\n" + text.substr(76);
}

// A long valid text with `bad` put at `offset`.
std::string long_text_with(std::size_t offset, char bad) {
  // 300 bytes encode to exactly 400 characters with no padding, so offsets 37 and 301 land on
  // ordinary symbols and the overwritten character is the only fault.
  std::string text = b64::encode(std::vector<std::uint8_t>(300, 0x5a));
  text[offset] = bad;
  return text;
}

// Each vector goes through the string overload and the byte-vector overload of encode and is then
// decoded back, so all three paths must agree.
TEST(Base64, EncodesRfc4648Vectors) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [plain, encoded] : cases) {
    EXPECT_EQ(b64::encode(plain), encoded);
    EXPECT_EQ(b64::encode(bytes_of(plain)), encoded);
    const auto decoded = b64::decode(encoded);
    ASSERT_TRUE(decoded.has_value()) << encoded << ": " << decoded.error().message();
    EXPECT_EQ(*decoded, bytes_of(plain));
  }
}

TEST(Base64, UsesTheStandardAlphabet) {
  std::vector<std::uint8_t> all(256);
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<std::uint8_t>(i);
  // 256 bytes form 85 full groups of 3 plus one leftover byte, so the text ends with one symbol
  // pair and "==".
  const std::string text = b64::encode(all);
  // 00 10 83 holds the values 0, 1, 2, 3; fb ff bf the values 62, 63, 62, 63.
  EXPECT_EQ(b64::encode(std::vector<std::uint8_t>{0x00, 0x10, 0x83}), "ABCD");
  EXPECT_EQ(b64::encode(std::vector<std::uint8_t>{0xfb, 0xff, 0xbf}), "+/+/");
  // The last 8 characters are the full group fc fd fe followed by the lone ff and its padding.
  EXPECT_EQ(text.substr(text.size() - 8), "/P3+/w==");  // fc fd fe, then ff
}

TEST(Base64, RoundTripsRandomLengths) {
  std::mt19937 rng(20240601);
  std::uniform_int_distribution<std::size_t> length(0, 1000);
  for (int round = 0; round < 300; ++round) {
    const auto bytes = random_bytes(length(rng), rng);
    const std::string text = b64::encode(bytes);
    // encoded_size must be exact, because it is what sizes the buffer for encode_into; pre-filling
    // that buffer with '?' exposes any position encode_into leaves unwritten.
    ASSERT_EQ(text.size(), b64::encoded_size(bytes.size()));
    std::string into(text.size(), '?');
    b64::encode_into(bytes, into.data());
    EXPECT_EQ(into, text);

    const auto decoded = b64::decode(text);
    ASSERT_TRUE(decoded.has_value()) << "length " << bytes.size();
    EXPECT_EQ(*decoded, bytes);

    // max_decoded_size is only an upper bound, so the check uses the count that decode_into
    // returns and compares just that many leading bytes.
    std::vector<std::uint8_t> buffer(b64::max_decoded_size(text.size()));
    const auto written = b64::decode_into(text, buffer);
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(*written, bytes.size());
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), buffer.begin()));
  }
}

TEST(Base64, EmptyTextIsNoBytes) {
  const auto decoded = b64::decode("");
  ASSERT_TRUE(decoded.has_value());
  EXPECT_TRUE(decoded->empty());
}

// The symbol is reported as its byte value with a 0-based offset, and the table fixes the order of
// the checks. A non-symbol byte, including white space or an "=" before the end, is named where it
// stands. A lone final symbol is a length fault. Missing padding comes next, and unused trailing
// bits come last. For example, "A=AA\n" names the newline at offset 4 rather than the "=" at
// offset 1.
TEST(Base64, RejectsWithTheFirstFault) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      // line breaks and white space are not skipped
      {wrapped_text(), "Invalid symbol 10, offset 76."},
      {"QUJD\n", "Invalid symbol 10, offset 4."},
      {"QUJD\r\n", "Invalid symbol 13, offset 4."},
      {" QUJD", "Invalid symbol 32, offset 0."},
      {"QUJD ", "Invalid symbol 32, offset 4."},
      {"\tQUJD", "Invalid symbol 9, offset 0."},
      {"QU JD", "Invalid symbol 32, offset 2."},
      // the URL-safe alphabet is not this one
      {"QU-D", "Invalid symbol 45, offset 2."},
      {"QU_D", "Invalid symbol 95, offset 2."},
      {"-", "Invalid symbol 45, offset 0."},
      {"QUJ\xff", "Invalid symbol 255, offset 3."},
      {long_text_with(37, '*'), "Invalid symbol 42, offset 37."},
      {long_text_with(301, '.'), "Invalid symbol 46, offset 301."},
      // "=" anywhere but the end
      {"QQ==QUJD", "Invalid symbol 61, offset 2."},
      {"QQ===", "Invalid symbol 61, offset 2."},
      {"QUJD=", "Invalid symbol 61, offset 4."},
      {"QUJD====", "Invalid symbol 61, offset 4."},
      {"====", "Invalid symbol 61, offset 0."},
      {"Q===", "Invalid symbol 61, offset 1."},
      {"Q=Q=", "Invalid symbol 61, offset 1."},
      {"QQ=Q", "Invalid symbol 61, offset 2."},
      {"QQ=\n", "Invalid symbol 61, offset 2."},
      {"QUJDQ=", "Invalid symbol 61, offset 5."},
      // one symbol left over
      {"Q", "Invalid input length: 1"},
      {"QUJDR", "Invalid input length: 5"},
      // a trailing non-symbol in that position is named first, even after another fault
      {"A=AA\n", "Invalid symbol 10, offset 4."},
      // missing or short padding
      {"QQ", "Invalid padding"},
      {"QQ=", "Invalid padding"},
      {"QUI", "Invalid padding"},
      {"QUJDQUI", "Invalid padding"},
      {"QUJDQQ", "Invalid padding"},
      // bits that no byte uses
      {"QR==", "Invalid last symbol 82, offset 1."},
      {"QUR=", "Invalid last symbol 82, offset 2."},
      {"QUJDZh==", "Invalid last symbol 104, offset 5."},
      {"QR", "Invalid padding"},  // padding is checked before the trailing bits
  };
  for (const auto& [text, message] : cases) {
    const auto decoded = b64::decode(text);
    // The assert stops at the first text that wrongly decodes, because error() is only meaningful
    // when there is no value.
    ASSERT_FALSE(decoded.has_value()) << '"' << text << "\" decoded";
    EXPECT_EQ(decoded.error().message(), message) << '"' << text << '"';
  }
}

// Besides its message, the error carries a kind, the offending byte and a position, and each is
// compared here against errors built by the factory functions.
TEST(Base64, ErrorKindsAndPositions) {
  const auto symbol = b64::decode("QU-D");
  ASSERT_FALSE(symbol.has_value());
  EXPECT_EQ(symbol.error(), b64::DecodeError::invalid_symbol('-', 2));
  EXPECT_EQ(symbol.error().kind(), b64::DecodeError::Kind::invalid_symbol);
  EXPECT_EQ(symbol.error().byte(), '-');
  EXPECT_EQ(symbol.error().position(), 2u);
  EXPECT_EQ(b64::decode("QUJDR").error(), b64::DecodeError::invalid_length(5));
  EXPECT_EQ(b64::decode("QR==").error(), b64::DecodeError::invalid_last_symbol('R', 1));
  EXPECT_EQ(b64::decode("QUI").error(), b64::DecodeError::invalid_padding());
}

// In "XY==" the one byte takes all 6 bits of X and the top 2 bits of Y, leaving Y's low 4 bits
// unused, so only b % 16 == 0 decodes. In "QXY=" two bytes use 16 of the 18 bits, so b % 4 == 0 is
// required. For example, a = 16 and b = 16 decode to 16 << 2 | 1 = 0x41.
TEST(Base64, AcceptsOnlyCanonicalFinalGroups) {
  // The next line asserts that these bytes encode to the 64 symbols in value order, so afterwards
  // alphabet[i] is the symbol for value i.
  const std::string alphabet = b64::encode(std::vector<std::uint8_t>{
      0x00, 0x10, 0x83, 0x10, 0x51, 0x87, 0x20, 0x92, 0x8b, 0x30, 0xd3, 0x8f,
      0x41, 0x14, 0x93, 0x51, 0x55, 0x97, 0x61, 0x96, 0x9b, 0x71, 0xd7, 0x9f,
      0x82, 0x18, 0xa3, 0x92, 0x59, 0xa7, 0xa2, 0x9a, 0xab, 0xb2, 0xdb, 0xaf,
      0xc3, 0x1c, 0xb3, 0xd3, 0x5d, 0xb7, 0xe3, 0x9e, 0xbb, 0xf3, 0xdf, 0xbf});
  ASSERT_EQ(alphabet, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
  for (std::size_t a = 0; a < 64; ++a) {
    for (std::size_t b = 0; b < 64; ++b) {
      const std::string two = {alphabet[a], alphabet[b], '=', '='};
      const auto decoded = b64::decode(two);
      if (b % 16 == 0) {
        ASSERT_TRUE(decoded.has_value()) << two;
        EXPECT_EQ(*decoded, std::vector<std::uint8_t>{static_cast<std::uint8_t>(a << 2 | b >> 4)});
      } else {
        ASSERT_FALSE(decoded.has_value()) << two;
        // The position is 1 because the second symbol is the one holding the unused bits.
        EXPECT_EQ(decoded.error(),
                  b64::DecodeError::invalid_last_symbol(static_cast<std::uint8_t>(alphabet[b]), 1));
      }
      const std::string three = {'Q', alphabet[a], alphabet[b], '='};
      EXPECT_EQ(b64::decode(three).has_value(), b % 4 == 0) << three;
    }
  }
}

}  // namespace
