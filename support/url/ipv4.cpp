/*
 * Decides whether an ASCII domain must be read as an IPv4 address, parses its dot-separated parts
 * into one 32-bit value, and writes that value back as dotted decimal. The test and the parser
 * share one number parser that accepts decimal, octal and hex parts.
 */
#include "url/ipv4.hpp"

#include <array>
#include <cstddef>

namespace pexo::url::detail {
namespace {

// Larger than any valid part; parts saturate here so long digit strings cannot overflow.
constexpr std::uint64_t kTooLarge = std::uint64_t{1} << 40;

// The URL Standard's IPv4 number parser (the validation flag is not needed here).
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) noexcept {
  if (input.empty()) {
    return std::nullopt;
  }
  unsigned radix = 10;
  // A "0x" prefix selects hex, and a lone "0x" yields 0 because the loop then sees no digits. A
  // leading "0" followed by more digits selects octal, while "0" alone stays decimal.
  if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
    input.remove_prefix(2);
    radix = 16;
  } else if (input.size() >= 2 && input[0] == '0') {
    input.remove_prefix(1);
    radix = 8;
  }
  std::uint64_t value = 0;
  for (char c : input) {
    unsigned digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
    // Hex letters are read for every radix and rejected here, so "1a" fails in decimal and "08"
    // fails in octal.
    if (digit >= radix) {
      return std::nullopt;
    }
    value = value * radix + digit;
    // Capping keeps value * radix + digit within 64 bits (at most 2^40 * 16 + 15). A capped part
    // still exceeds every limit parse_ipv4 allows, so it is rejected there.
    if (value > kTooLarge) {
      value = kTooLarge;
    }
  }
  return value;
}

}  // namespace

bool ends_in_a_number(std::string_view domain) noexcept {
  std::string_view last = domain;
  if (!last.empty() && last.back() == '.') {
    last.remove_suffix(1);  // a lone empty part then fails the number test below
  }
  if (const std::size_t dot = last.rfind('.'); dot != std::string_view::npos) {
    last.remove_prefix(dot + 1);
  }
  // An all-digit label settles the test at once. Otherwise "0x1f" or "0x" still counts, while
  // "com" fails because 'c' is not a decimal digit.
  if (!last.empty() && last.find_first_not_of("0123456789") == std::string_view::npos) {
    return true;
  }
  return parse_ipv4_number(last).has_value();
}

std::optional<std::uint32_t> parse_ipv4(std::string_view input) noexcept {
  std::array<std::uint64_t, 4> numbers{};
  std::size_t count = 0;
  if (!input.empty() && input.back() == '.') {
    input.remove_suffix(1);  // one trailing empty part is allowed
  }
  for (;;) {
    const std::size_t dot = input.find('.');
    const std::string_view part = input.substr(0, dot);
    // A fifth part fails here before it is parsed, so "1.2.3.4.5" is rejected. An empty part, as
    // in "1..2", fails in the number parser.
    if (count == numbers.size()) {
      return std::nullopt;
    }
    const std::optional<std::uint64_t> number = parse_ipv4_number(part);
    if (!number) {
      return std::nullopt;
    }
    numbers[count++] = *number;
    if (dot == std::string_view::npos) {
      break;
    }
    input.remove_prefix(dot + 1);
  }
  for (std::size_t i = 0; i + 1 < count; ++i) {
    if (numbers[i] > 255) {
      return std::nullopt;
    }
  }
  // The loop always stores at least one part, so count - 1 is a valid index.
  const std::uint64_t last = numbers[count - 1];
  if (last >= (std::uint64_t{1} << (8 * (5 - count)))) {
    return std::nullopt;
  }
  std::uint64_t address = last;
  for (std::size_t i = 0; i + 1 < count; ++i) {
    address += numbers[i] << (8 * (3 - i));
  }
  return static_cast<std::uint32_t>(address);
}

void serialize_ipv4(std::uint32_t address, std::string& out) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((address >> shift) & 0xFF);
    if (shift != 0) {
      out.push_back('.');
    }
  }
}

}  // namespace pexo::url::detail
