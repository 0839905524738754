/*
 * Spells data as C++ source for the generators: strings as literals with every unusual byte
 * octal-escaped, and byte arrays as hex initialiser lists.
 */
#include "manifest/generator/cpp_literals.hpp"

namespace pexo::manifest::generator {
namespace {

bool plain(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
         c == '.' || c == '_' || c == '-';
}

}  // namespace

std::string string_literal(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (plain(c)) {
      out += c;
      continue;
    }
    const auto byte = static_cast<unsigned char>(c);
    out += '\\';
    // Three octal digits, high bits first: a space, byte 32, becomes \040, and byte 255 becomes
    // \377.
    out += static_cast<char>('0' + ((byte >> 6) & 7));
    out += static_cast<char>('0' + ((byte >> 3) & 7));
    out += static_cast<char>('0' + (byte & 7));
  }
  out += '"';
  return out;
}

std::string byte_list(std::span<const std::uint8_t> bytes, std::string_view indent) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  // About six characters a byte ("0x", two digits, a comma and a space or indent), plus one indent
  // and newline per sixteen bytes, plus slack.
  out.reserve(bytes.size() * 6 + bytes.size() / 16 * (indent.size() + 1) + 8);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i % 16 == 0) {
      if (i != 0) out += '\n';
      out += indent;
    } else {
      out += ' ';
    }
    out += "0x";
    // High nibble, then low: byte 0x3c gives '3' then 'c'.
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 15];
    out += ',';
  }
  return out;
}

}  // namespace pexo::manifest::generator
