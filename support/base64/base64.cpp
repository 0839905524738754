/*
 * Encodes three bytes to four characters through a table of ready-made character pairs, one per
 * 12-bit value, using 8-byte loads for long input. Decoding goes through four per-position tables
 * whose values OR together into a group's three bytes, which are written with one 32-bit store.
 * Invalid characters set a spare fourth byte in the OR. That byte is tested once per 32-character
 * block, or once per group, and only then is the exact offset found by a rescan. The final group
 * takes a separate path that applies the padding rules in the header's order.
 */
#include "base64/base64.hpp"

#include <array>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace pexo::base64 {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kPad = '=';
// Marks bytes outside the alphabet in kValues, whose symbol values run 0..63; "=" is marked too.
constexpr std::uint8_t kInvalid = 0xff;
constexpr bool kLittle = std::endian::native == std::endian::little;

constexpr std::array<std::uint8_t, 256> kValues = [] {
  std::array<std::uint8_t, 256> values{};
  values.fill(kInvalid);
  for (std::uint8_t i = 0; i < 64; ++i) values[static_cast<unsigned char>(kAlphabet[i])] = i;
  return values;
}();

// Two output characters for each 12-bit value, laid out so that a native
// 16-bit store writes them in text order.
constexpr std::array<std::uint16_t, 4096> kPairs = [] {
  std::array<std::uint16_t, 4096> pairs{};
  for (std::size_t i = 0; i < 4096; ++i) {
    // The index's high six bits pick the first character: index 0 gives "AA" and 4095 gives "//".
    const auto first = static_cast<std::uint16_t>(static_cast<unsigned char>(kAlphabet[i >> 6]));
    const auto second = static_cast<std::uint16_t>(static_cast<unsigned char>(kAlphabet[i & 63]));
    pairs[i] = kLittle ? static_cast<std::uint16_t>(first | (second << 8))
                       : static_cast<std::uint16_t>((first << 8) | second);
  }
  return pairs;
}();

// For symbol position k of a group, the symbol's six bits placed where a
// native 32-bit store puts them into output bytes 0..2. Invalid characters set
// a bit of byte 3, which no valid entry touches, so OR-ing all four lookups of
// a group (and of many groups) and testing that byte detects any of them.
constexpr std::uint32_t kErrorBits = kLittle ? 0xff000000 : 0x000000ff;
constexpr std::uint32_t kInvalidMark = kLittle ? 0x01000000 : 0x00000001;

// `triple` holds output bytes 0..2 as bits 23..0.
constexpr std::uint32_t place(std::uint32_t triple) {
  // Byte 0 must land at the lowest address. On little-endian 0x112233 becomes 0x00332211, on
  // big-endian 0x11223300, and both are stored as 11 22 33 00.
  return kLittle ? ((triple >> 16) & 0xff) | (triple & 0xff00) | ((triple & 0xff) << 16)
                 : triple << 8;
}

using DecodeTable = std::array<std::uint32_t, 256>;

constexpr DecodeTable make_decode_table(unsigned position) {
  DecodeTable table{};
  for (std::size_t c = 0; c < 256; ++c) {
    const std::uint8_t v = kValues[c];
    // Position 0 holds the top six of the 24 bits and position 3 the lowest six; for example, "B"
    // (value 1) at position 0 gives the triple 0x040000.
    table[c] = v == kInvalid ? kInvalidMark : place(std::uint32_t{v} << (18 - 6 * position));
  }
  return table;
}

constexpr DecodeTable kDecode0 = make_decode_table(0);
constexpr DecodeTable kDecode1 = make_decode_table(1);
constexpr DecodeTable kDecode2 = make_decode_table(2);
constexpr DecodeTable kDecode3 = make_decode_table(3);

inline std::uint32_t decode_group(const unsigned char* in) {
  // Valid entries of the four positions occupy disjoint bits, so the OR is exactly the decoded
  // triple.
  return kDecode0[in[0]] | kDecode1[in[1]] | kDecode2[in[2]] | kDecode3[in[3]];
}

inline std::uint64_t load_be64(const std::uint8_t* in) {
  std::uint64_t word;
  std::memcpy(&word, in, sizeof word);
  // Swapped on little-endian so that the first input byte sits in the top bits, as encode_six
  // expects.
  if constexpr (kLittle) word = std::byteswap(word);
  return word;
}

// Eight characters from the top 48 bits of `word`.
inline void encode_six(std::uint64_t word, char* out) {
  // The 48 bits split into four 12-bit indices of two characters each, giving eight characters per
  // call.
  const std::uint16_t pairs[4] = {kPairs[(word >> 52) & 0xfff], kPairs[(word >> 40) & 0xfff],
                                  kPairs[(word >> 28) & 0xfff], kPairs[(word >> 16) & 0xfff]};
  std::memcpy(out, pairs, sizeof pairs);
}

inline void encode_three(const std::uint8_t* in, char* out) {
  const std::uint32_t triple = (std::uint32_t{in[0]} << 16) | (std::uint32_t{in[1]} << 8) | in[2];
  const std::uint16_t pairs[2] = {kPairs[triple >> 12], kPairs[triple & 0xfff]};
  std::memcpy(out, pairs, sizeof pairs);
}

// The first character of text[begin, end) that is not a symbol.
std::size_t first_non_symbol(std::string_view text, std::size_t begin, std::size_t end) {
  while (begin < end && kValues[static_cast<unsigned char>(text[begin])] != kInvalid) ++begin;
  // Called only after the OR-ed error byte has shown a fault, to turn it into the offset of the
  // first bad character.
  return begin;
}

std::unexpected<DecodeError> symbol_error(std::string_view text, std::size_t offset) {
  return std::unexpected(
      DecodeError::invalid_symbol(static_cast<std::uint8_t>(text[offset]), offset));
}

// Decodes the final group text[start, end) (one to four characters) into out.
std::expected<std::size_t, DecodeError> decode_final_group(std::string_view text, std::size_t start,
                                                           std::uint8_t* out) {
  std::uint32_t bits = 0;
  std::size_t symbols = 0;
  std::size_t padding = 0;
  std::size_t first_pad = 0;
  for (std::size_t i = start; i < text.size(); ++i) {
    const char c = text[i];
    if (c == kPad) {
      // An "=" as the group's first or second character can never be padding.
      if (i - start < 2) return symbol_error(text, i);
      if (padding++ == 0) first_pad = i;
      continue;
    }
    // A symbol after padding is reported at the first "=", not where it stands.
    if (padding > 0) return symbol_error(text, first_pad);
    const std::uint8_t v = kValues[static_cast<unsigned char>(c)];
    if (v == kInvalid) return symbol_error(text, i);
    bits |= std::uint32_t{v} << (18 - 6 * symbols);
    ++symbols;
  }
  // Only a single symbol can get here. For example, in "QUJDR" the final group "R" starts at 4, so
  // the length reported is 5.
  if (symbols < 2) return std::unexpected(DecodeError::invalid_length(start + symbols));
  // Symbols and padding must fill four characters: "QQ" and "QQ=" fail, while "QQ==" passes.
  if ((symbols + padding) % 4 != 0) return std::unexpected(DecodeError::invalid_padding());
  const std::size_t bytes = symbols * 6 / 8;
  // Two symbols give one byte and three give two, and the low bits that no byte uses must be zero.
  // "QQ==" has bits 0x410000 and decodes to 0x41, while "QR==" leaves 0x1000 set and fails at the
  // R.
  if ((bits & (0xffffffu >> (8 * bytes))) != 0) {
    const std::size_t last = start + symbols - 1;
    return std::unexpected(
        DecodeError::invalid_last_symbol(static_cast<std::uint8_t>(text[last]), last));
  }
  // Writes only the decoded bytes, overwriting the spare byte that the last body group stored
  // here.
  for (std::size_t i = 0; i < bytes; ++i) out[i] = static_cast<std::uint8_t>(bits >> (16 - 8 * i));
  return bytes;
}

}  // namespace

std::string DecodeError::message() const {
  switch (kind_) {
    case Kind::invalid_symbol:
      return "Invalid symbol " + std::to_string(byte_) + ", offset " + std::to_string(position_) +
             ".";
    case Kind::invalid_length:
      return "Invalid input length: " + std::to_string(position_);
    case Kind::invalid_last_symbol:
      return "Invalid last symbol " + std::to_string(byte_) + ", offset " +
             std::to_string(position_) + ".";
    case Kind::invalid_padding:
      break;
  }
  // invalid_padding breaks out of the switch and ends up here.
  return "Invalid padding";
}

void encode_into(std::span<const std::uint8_t> bytes, char* out) {
  const std::uint8_t* in = bytes.data();
  std::size_t left = bytes.size();
  // Each step reads eight bytes and uses six, so it stops two bytes early.
  while (left >= 26) {
    encode_six(load_be64(in), out);
    encode_six(load_be64(in + 6), out + 8);
    encode_six(load_be64(in + 12), out + 16);
    encode_six(load_be64(in + 18), out + 24);
    in += 24;
    out += 32;
    left -= 24;
  }
  while (left >= 3) {
    encode_three(in, out);
    in += 3;
    out += 4;
    left -= 3;
  }
  // One or two bytes remain. The single byte 0x41 gives "QQ==", and two bytes give three
  // characters and one "=".
  if (left == 0) return;
  const std::uint32_t first = in[0];
  const std::uint32_t second = left == 2 ? in[1] : 0;
  out[0] = kAlphabet[first >> 2];
  out[1] = kAlphabet[((first & 3) << 4) | (second >> 4)];
  out[2] = left == 2 ? kAlphabet[(second & 15) << 2] : kPad;
  out[3] = kPad;
}

std::string encode(std::span<const std::uint8_t> bytes) {
  // Sized in advance (4 bytes give 8 characters), so encode_into can write in place.
  std::string text(encoded_size(bytes.size()), '\0');
  encode_into(bytes, text.data());
  return text;
}

std::string encode(std::string_view bytes) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  return encode(std::span<const std::uint8_t>(data, bytes.size()));
}

std::expected<std::size_t, DecodeError> decode_into(std::string_view text,
                                                    std::span<std::uint8_t> out) {
  const std::size_t n = text.size();
  if (out.size() < max_decoded_size(n)) {
    std::fputs("base64::decode_into: output buffer too small\n", stderr);
    std::abort();
  }
  if (n == 0) return 0;
  const std::size_t rem = n % 4;
  // A length of 4k+1 can never decode, so its last character is checked first. This way a stray
  // trailing character, such as a line break, is reported where it stands.
  if (rem == 1) {
    const char last = text[n - 1];
    if (last != kPad && kValues[static_cast<unsigned char>(last)] == kInvalid) {
      return symbol_error(text, n - 1);
    }
  }
  // Every group before the final one holds four symbols.
  const std::size_t body = n - (rem == 0 ? 4 : rem);
  const auto* in = reinterpret_cast<const unsigned char*>(text.data());
  std::uint8_t* dst = out.data();

  // Each group's 32-bit store writes one byte past its three; the final group
  // always has room for it (max_decoded_size counts it in full).
  constexpr std::size_t kBlock = 32;
  std::size_t i = 0;
  // Eight groups are decoded and stored before their errors are tested once, so a bad block leaves
  // decoded bytes in out when the error returns.
  for (; i + kBlock <= body; i += kBlock) {
    std::uint32_t errors = 0;
    for (std::size_t g = 0; g < kBlock; g += 4) {
      const std::uint32_t word = decode_group(in + i + g);
      errors |= word;
      // Four bytes are written but dst moves by only three, so the next group's store overwrites
      // the spare byte.
      std::memcpy(dst, &word, sizeof word);
      dst += 3;
    }
    if ((errors & kErrorBits) != 0) {
      return symbol_error(text, first_non_symbol(text, i, i + kBlock));
    }
  }
  // Groups left over after the blocks are tested before they are stored.
  for (; i < body; i += 4) {
    const std::uint32_t word = decode_group(in + i);
    if ((word & kErrorBits) != 0) {
      return symbol_error(text, first_non_symbol(text, i, i + 4));
    }
    std::memcpy(dst, &word, sizeof word);
    dst += 3;
  }
  auto tail = decode_final_group(text, body, dst);
  if (!tail) return std::unexpected(tail.error());
  // Three bytes per body group plus the final group's count.
  return static_cast<std::size_t>(dst - out.data()) + *tail;
}

std::expected<std::vector<std::uint8_t>, DecodeError> decode(std::string_view text) {
  // Allocated for the largest possible result, then shrunk to what was actually decoded.
  std::vector<std::uint8_t> bytes(max_decoded_size(text.size()));
  auto size = decode_into(text, bytes);
  if (!size) return std::unexpected(size.error());
  bytes.resize(*size);
  return bytes;
}

}  // namespace pexo::base64
