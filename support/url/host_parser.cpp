/*
 * Turns the host text of a URL into its serialised form, appended to `out`. A bracketed input goes
 * to the IPv6 parser. For a non-special URL the text is checked against forbidden host bytes and
 * then C0-control percent-encoded. Otherwise it is mapped to ASCII, either by plain lower-casing
 * or through percent-decoding and IDNA, then checked for forbidden domain bytes and, if its last
 * label is a number, replaced by its IPv4 form. A 256-entry byte class table drives every per-byte
 * test.
 */
#include "url/host_parser.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

#include "url/idna.hpp"
#include "url/ipv4.hpp"
#include "url/ipv6.hpp"
#include "url/percent_encode.hpp"
#include "url/utf8.hpp"

namespace pexo::url::detail {
namespace {

// Bit flags combined per byte in kClasses; a byte may carry several, so every test masks with &
// rather than comparing for equality.
enum : std::uint8_t {
  kForbiddenHost = 1,    // forbidden host code point
  kForbiddenDomain = 2,  // forbidden domain code point
  kSlow = 4,             // needs percent-decoding or IDNA: "%" or a non-ASCII byte
  kUpper = 8,
};

// Later loops overwrite earlier entries: NUL, tab, LF and CR are first marked domain-only and then
// also forbidden in hosts. '%' is forbidden in domains but allowed in opaque hosts.
constexpr std::array<std::uint8_t, 256> make_classes() noexcept {
  std::array<std::uint8_t, 256> table{};
  for (std::size_t b = 0; b < 0x20; ++b) {
    table[b] = kForbiddenDomain;
  }
  // The explicit length of 17 is needed because the literal starts with a NUL, and a string_view
  // built from the bare literal would stop there.
  for (char c : std::string_view("\0\t\n\r #/:<>?@[\\]^|", 17)) {
    table[static_cast<unsigned char>(c)] = kForbiddenHost | kForbiddenDomain;
  }
  table['%'] = kForbiddenDomain | kSlow;
  table[0x7F] = kForbiddenDomain;
  for (std::size_t b = 0x80; b < 0x100; ++b) {
    table[b] = kSlow;
  }
  for (std::size_t b = 'A'; b <= 'Z'; ++b) {
    table[b] = kUpper;
  }
  return table;
}

constexpr std::array<std::uint8_t, 256> kClasses = make_classes();

std::uint8_t classes_of(char c) noexcept {
  return kClasses[static_cast<unsigned char>(c)];
}

char lower(char c) noexcept {
  // Only A to Z carry kUpper, so bytes from 0x80 up pass through unchanged; 'Q' (0x51) becomes 'q'
  // (0x71).
  return (classes_of(c) & kUpper) != 0 ? static_cast<char>(c + 32) : c;
}

// Whether a label of the ASCII `domain` starts with "xn--" in any case, which
// sends it through IDNA to have its Punycode checked.
bool has_ace_label(std::string_view domain) noexcept {
  // Each pass tests the start of one label and then jumps past the next dot, so "a.XN--b" matches
  // on the second pass. A label shorter than four bytes can never match.
  for (std::size_t start = 0; start < domain.size();) {
    const std::string_view rest = domain.substr(start);
    if (rest.size() >= 4 && lower(rest[0]) == 'x' && lower(rest[1]) == 'n' && rest[2] == '-' &&
        rest[3] == '-') {
      return true;
    }
    const std::size_t dot = rest.find('.');
    if (dot == std::string_view::npos) {
      break;
    }
    start += dot + 1;
  }
  return false;
}

bool is_ascii(std::string_view text) noexcept {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      return false;
    }
  }
  return true;
}

void append_lowercase(std::string_view text, std::string& out) {
  const std::size_t start = out.size();
  out.append(text);
  for (std::size_t i = start; i < out.size(); ++i) {
    out[i] = lower(out[i]);
  }
}

std::expected<void, ParseError> parse_opaque_host(std::string_view input, std::string& out) {
  for (char c : input) {
    if ((classes_of(c) & kForbiddenHost) != 0) {
      return std::unexpected(ParseError::InvalidDomainCharacter);
    }
  }
  // Every byte is checked before anything is appended, so a failure leaves `out` untouched. '%' is
  // outside the C0 control set and is copied as is.
  percent_encode(input, EncodeSet::C0Control, out);
  return {};
}

// Domain to ASCII, with the URL Standard's shortcut for ASCII input without
// "xn--" labels: there it is plain ASCII lower-casing.
std::expected<void, ParseError> domain_to_ascii_into(std::string_view input, std::string& out) {
  bool slow = false;
  for (char c : input) {
    slow = slow || (classes_of(c) & kSlow) != 0;
  }
  // Without '%' or non-ASCII bytes, decoding and IDNA cannot change anything except case, unless a
  // label carries the ACE prefix.
  if (!slow && !has_ace_label(input)) {
    append_lowercase(input, out);
    return {};
  }
  std::string decoded;
  // For example, "%41" decodes to "A", which is plain ASCII and then takes the lower-casing branch
  // below.
  percent_decode(input, decoded);
  if (!is_valid_utf8(decoded)) {
    // UTF-8 decoding would yield U+FFFD, which IDNA disallows.
    return std::unexpected(ParseError::IdnaError);
  }
  if (is_ascii(decoded) && !has_ace_label(decoded)) {
    append_lowercase(decoded, out);
    return {};
  }
  if (!domain_to_ascii(decoded, out)) {
    return std::unexpected(ParseError::IdnaError);
  }
  return {};
}

}  // namespace

std::expected<void, ParseError> parse_host(std::string_view input, bool opaque, std::string& out) {
  // A bracketed host is parsed as IPv6 whether or not `opaque` is set; "[" alone fails the ']'
  // test.
  if (!input.empty() && input.front() == '[') {
    if (input.size() < 2 || input.back() != ']') {
      return std::unexpected(ParseError::InvalidIpv6Address);
    }
    const std::optional<Ipv6Address> address = parse_ipv6(input.substr(1, input.size() - 2));
    if (!address) {
      return std::unexpected(ParseError::InvalidIpv6Address);
    }
    out.push_back('[');
    serialize_ipv6(*address, out);
    out.push_back(']');
    return {};
  }
  // Opaque hosts are handled before the empty test, so an empty opaque host succeeds and appends
  // nothing.
  if (opaque) {
    return parse_opaque_host(input, out);
  }
  if (input.empty()) {
    return std::unexpected(ParseError::EmptyHost);
  }
  // `start` marks where this host begins in `out`, so each failure below can trim `out` back to
  // what it held before.
  const std::size_t start = out.size();
  if (auto ascii = domain_to_ascii_into(input, out); !ascii) {
    out.resize(start);
    return ascii;
  }
  const std::string_view domain = std::string_view(out).substr(start);
  // The check runs on the ASCII result, after decoding and IDNA, so a forbidden byte written as
  // "%2F" is still caught here.
  for (char c : domain) {
    if ((classes_of(c) & kForbiddenDomain) != 0) {
      out.resize(start);
      return std::unexpected(ParseError::InvalidDomainCharacter);
    }
  }
  if (ends_in_a_number(domain)) {
    const std::optional<std::uint32_t> address = parse_ipv4(domain);
    out.resize(start);
    if (!address) {
      return std::unexpected(ParseError::InvalidIpv4Address);
    }
    serialize_ipv4(*address, out);
  }
  return {};
}

}  // namespace pexo::url::detail
