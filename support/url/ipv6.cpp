/*
 * Parses the text inside IPv6 brackets into eight 16-bit pieces and writes such an address back
 * out. The parser walks the input with one cursor, filling pieces left to right and remembering
 * where a "::" sat. At the end it shifts the pieces that follow the "::" to the end of the
 * address. A trailing dotted IPv4 address fills the last two pieces. The serializer picks one run
 * of zero pieces to shorten to "::".
 */
#include "url/ipv6.hpp"

#include <cstddef>
#include <utility>

namespace pexo::url::detail {
namespace {

int hex_digit(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool is_digit(char c) noexcept {
  return c >= '0' && c <= '9';
}

}  // namespace

// Follows the URL Standard's IPv6 parser step by step.
std::optional<Ipv6Address> parse_ipv6(std::string_view input) noexcept {
  Ipv6Address address{};
  std::size_t piece = 0;
  std::optional<std::size_t> compress;
  std::size_t p = 0;
  const std::size_t n = input.size();
  // `at` returns NUL past the end, so the lookahead at p + 1 never reads out of range.
  const auto at = [&](std::size_t i) { return i < n ? input[i] : '\0'; };

  // A leading ':' must be part of "::"; the pair takes one piece slot and marks compression at
  // piece 1.
  if (at(p) == ':' && p < n) {
    if (at(p + 1) != ':' || p + 1 >= n) {
      return std::nullopt;
    }
    p += 2;
    ++piece;
    compress = piece;
  }
  while (p < n) {
    if (piece == 8) {
      return std::nullopt;
    }
    // Reached at the second ':' of an inner "::", because the previous piece already consumed the
    // first one; a second "::" fails.
    if (input[p] == ':') {
      if (compress) {
        return std::nullopt;
      }
      ++p;
      ++piece;
      compress = piece;
      continue;
    }
    unsigned value = 0;
    std::size_t length = 0;
    while (length < 4 && p < n && hex_digit(input[p]) >= 0) {
      value = value * 0x10 + static_cast<unsigned>(hex_digit(input[p]));
      ++p;
      ++length;
    }
    // A '.' after hex digits means those digits began an IPv4 part, so the cursor rewinds and the
    // hex value is dropped. The IPv4 form needs two free pieces, so piece may be at most 6.
    if (p < n && input[p] == '.') {
      if (length == 0) {
        return std::nullopt;
      }
      p -= length;
      if (piece > 6) {
        return std::nullopt;
      }
      int numbers_seen = 0;
      while (p < n) {
        std::optional<unsigned> ipv4_piece;
        if (numbers_seen > 0) {
          if (input[p] == '.' && numbers_seen < 4) {
            ++p;
          } else {
            return std::nullopt;
          }
        }
        if (p >= n || !is_digit(input[p])) {
          return std::nullopt;
        }
        while (p < n && is_digit(input[p])) {
          const auto number = static_cast<unsigned>(input[p] - '0');
          if (!ipv4_piece) {
            ipv4_piece = number;
          } else if (*ipv4_piece == 0) {
            return std::nullopt;  // no leading zeros
          } else {
            ipv4_piece = *ipv4_piece * 10 + number;
          }
          if (*ipv4_piece > 255) {
            return std::nullopt;
          }
          ++p;
        }
        address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + *ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) {
          ++piece;
        }
      }
      if (numbers_seen != 4) {
        return std::nullopt;
      }
      break;
    }
    // A ':' that ends the input, as in "1:", fails, and so does any other byte that is not a hex
    // digit.
    if (p < n && input[p] == ':') {
      ++p;
      if (p >= n) {
        return std::nullopt;
      }
    } else if (p < n) {
      return std::nullopt;
    }
    address[piece] = static_cast<std::uint16_t>(value);
    ++piece;
  }
  if (compress) {
    // For "1::2:3" the pieces are [1,0,2,3] with piece 4 and compress 2. Two swaps move 3 to slot
    // 7 and 2 to slot 6, giving 1:0:0:0:0:0:2:3.
    std::size_t swaps = piece - *compress;
    piece = 7;
    while (piece != 0 && swaps > 0) {
      std::swap(address[piece], address[*compress + swaps - 1]);
      --piece;
      --swaps;
    }
  } else if (piece != 8) {
    return std::nullopt;
  }
  return address;
}

void serialize_ipv6(const Ipv6Address& address, std::string& out) {
  // The first longest run of zero pieces longer than one.
  std::optional<std::size_t> compress;
  // best starts at 1 and the comparison is strict, so a lone zero piece is never compressed and
  // the first of two equal runs wins.
  std::size_t best = 1;
  for (std::size_t i = 0; i < address.size();) {
    if (address[i] != 0) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < address.size() && address[end] == 0) {
      ++end;
    }
    if (end - i > best) {
      best = end - i;
      compress = i;
    }
    i = end;
  }
  constexpr std::string_view kHex = "0123456789abcdef";
  bool ignore_zero = false;
  for (std::size_t i = 0; i < address.size(); ++i) {
    if (ignore_zero && address[i] == 0) {
      continue;
    }
    ignore_zero = false;
    if (compress == i) {
      // The piece before the run has already written its ':', so only one more is added, unless
      // the run starts the address.
      out += i == 0 ? "::" : ":";
      ignore_zero = true;
      continue;
    }
    const unsigned piece = address[i];
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
      const unsigned digit = (piece >> shift) & 0xF;
      // Leading zero digits are skipped but the final digit is always written, so a zero piece
      // prints as "0".
      if (digit != 0 || started || shift == 0) {
        out.push_back(kHex[digit]);
        started = true;
      }
    }
    if (i != 7) {
      out.push_back(':');
    }
  }
}

}  // namespace pexo::url::detail
