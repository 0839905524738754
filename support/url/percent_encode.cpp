/*
 * Builds at compile time one byte of set membership for each of the 256 byte values. It then uses
 * that table to percent-encode text for a chosen set and to decode "%XX" escapes. Each set owns
 * one bit, so a membership test is one lookup and one mask.
 */
#include "url/percent_encode.hpp"

#include <array>
#include <cstddef>

namespace pexo::url {
namespace {

constexpr std::uint8_t bit(EncodeSet set) noexcept {
  return static_cast<std::uint8_t>(1U << static_cast<unsigned>(set));
}

// One byte per input byte, one bit per set that holds it.
constexpr std::array<std::uint8_t, 256> make_table() noexcept {
  std::array<std::uint8_t, 256> table{};
  const auto add = [&table](std::string_view chars, std::uint8_t bits) {
    for (char c : chars) {
      table[static_cast<unsigned char>(c)] |= bits;
    }
  };
  const std::uint8_t all = bit(EncodeSet::C0Control) | bit(EncodeSet::Fragment) |
                           bit(EncodeSet::Query) | bit(EncodeSet::SpecialQuery) |
                           bit(EncodeSet::Path) | bit(EncodeSet::Userinfo) |
                           bit(EncodeSet::Component);
  // Bytes below 0x20 and above 0x7E, including 0x7F, belong to every set.
  for (std::size_t b = 0; b < 256; ++b) {
    if (b < 0x20 || b > 0x7E) {
      table[b] = all;
    }
  }
  // The query set and everything built on it.
  const std::uint8_t from_query = bit(EncodeSet::Query) | bit(EncodeSet::SpecialQuery) |
                                  bit(EncodeSet::Path) | bit(EncodeSet::Userinfo) |
                                  bit(EncodeSet::Component);
  const std::uint8_t from_path =
      bit(EncodeSet::Path) | bit(EncodeSet::Userinfo) | bit(EncodeSet::Component);
  const std::uint8_t from_userinfo = bit(EncodeSet::Userinfo) | bit(EncodeSet::Component);
  // A byte gets the bit of the first set that needs it and of each set built on that one. So '#'
  // is in Query and later sets but not in Fragment, and '`' is in Fragment and the Path-based sets
  // but not in either query set.
  add(" \"<>", bit(EncodeSet::Fragment) | from_query);
  add("`", bit(EncodeSet::Fragment));
  add("#", from_query);
  add("'", bit(EncodeSet::SpecialQuery));
  add("?^`{}", from_path);
  add("/:;=@[\\]^|", from_userinfo);
  add("$%&+,", bit(EncodeSet::Component));
  return table;
}

constexpr std::array<std::uint8_t, 256> kTable = make_table();

constexpr std::string_view kHex = "0123456789ABCDEF";

int hex_value(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool in_encode_set(unsigned char byte, EncodeSet set) noexcept {
  return (kTable[byte] & bit(set)) != 0;
}

void percent_encode(std::string_view input, EncodeSet set, std::string& out) {
  const std::uint8_t mask = bit(set);
  std::size_t run = 0;  // start of the bytes not yet copied
  for (std::size_t i = 0; i < input.size(); ++i) {
    const auto byte = static_cast<unsigned char>(input[i]);
    if ((kTable[byte] & mask) == 0) {
      continue;
    }
    // Bytes between encoded ones are copied as one block; with Fragment, "a b" becomes "a%20b".
    out.append(input.data() + run, i - run);
    const char encoded[3] = {'%', kHex[byte >> 4], kHex[byte & 0xF]};
    out.append(encoded, 3);
    run = i + 1;
  }
  out.append(input.data() + run, input.size() - run);
}

void percent_decode(std::string_view input, std::string& out) {
  for (std::size_t i = 0; i < input.size(); ++i) {
    // Two bytes must follow the '%', so "%4" at the end stays as is. A decoded "%25" is not
    // decoded again, because the cursor skips past its digits.
    if (input[i] == '%' && i + 2 < input.size()) {
      const int high = hex_value(input[i + 1]);
      const int low = hex_value(input[i + 2]);
      if (high >= 0 && low >= 0) {
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    out.push_back(input[i]);
  }
}

}  // namespace pexo::url
