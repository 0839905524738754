// Base64 (RFC 4648 section 4, standard alphabet, "=" padding) with a strict decoder.
//
// Encoding emits padded text without line breaks.
//
// Decoding accepts only canonical padded text and trims or skips nothing. The
// text is read as groups of four characters; the last group is the "final
// group" (the last four characters when the length is a multiple of four,
// otherwise the one to three characters left over). The first fault found in
// this order decides the error:
//
//  1. The text length leaves one character over and that last character is
//     neither a symbol nor "=": "Invalid symbol {byte}, offset {index}." for it
//     (a trailing line break is reported where it stands, before anything else).
//  2. Any character before the final group that is not a symbol of the
//     alphabet, "=" included: "Invalid symbol ..." for the first one.
//  3. The final group, read left to right up to its first fault: an "=" in
//     its first or second position is "Invalid symbol ..." for that "="; any
//     other character after an "=" makes it "Invalid symbol ..." for the
//     group's first "="; a character that is neither a symbol nor "=" is
//     "Invalid symbol ..." for that character.
//  4. A final group of a single symbol: "Invalid input length: {length}",
//     where length counts the characters read up to and including that symbol.
//  5. Symbols and "=" of the final group not making up four characters
//     ("QQ", "QQ=", "QUI"): "Invalid padding".
//  6. The last symbol of a final group with padding carries bits that no
//     output byte uses: "Invalid last symbol {byte}, offset {index}.".
//
// {byte} is the character's code in decimal, {index} and {length} count from 0.
// Empty text decodes to no bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pexo::base64 {

class DecodeError {
 public:
  enum class Kind { invalid_symbol, invalid_length, invalid_last_symbol, invalid_padding };

  static DecodeError invalid_symbol(std::uint8_t byte, std::size_t offset) {
    return {Kind::invalid_symbol, byte, offset};
  }
  static DecodeError invalid_length(std::size_t length) {
    return {Kind::invalid_length, 0, length};
  }
  static DecodeError invalid_last_symbol(std::uint8_t byte, std::size_t offset) {
    return {Kind::invalid_last_symbol, byte, offset};
  }
  static DecodeError invalid_padding() { return {Kind::invalid_padding, 0, 0}; }

  [[nodiscard]] Kind kind() const { return kind_; }
  // The offending character (symbol errors only).
  [[nodiscard]] std::uint8_t byte() const { return byte_; }
  // The character's offset (symbol errors) or the length read (length error).
  [[nodiscard]] std::size_t position() const { return position_; }
  // The text shown to the user, e.g. "Invalid symbol 10, offset 76.".
  [[nodiscard]] std::string message() const;

  friend bool operator==(const DecodeError&, const DecodeError&) = default;

 private:
  DecodeError(Kind kind, std::uint8_t byte, std::size_t position)
      : kind_(kind), byte_(byte), position_(position) {}

  Kind kind_;
  std::uint8_t byte_;
  std::size_t position_;
};

// Length of the encoding of n bytes.
[[nodiscard]] constexpr std::size_t encoded_size(std::size_t n) {
  return (n + 2) / 3 * 4;
}

// Room decode_into needs for a text of n characters (at least the decoded size).
[[nodiscard]] constexpr std::size_t max_decoded_size(std::size_t n) {
  return (n + 3) / 4 * 3;
}

[[nodiscard]] std::string encode(std::span<const std::uint8_t> bytes);
[[nodiscard]] std::string encode(std::string_view bytes);

// Writes exactly encoded_size(bytes.size()) characters to `out`.
void encode_into(std::span<const std::uint8_t> bytes, char* out);

[[nodiscard]] std::expected<std::vector<std::uint8_t>, DecodeError> decode(std::string_view text);

// Decodes into `out`, which must hold max_decoded_size(text.size()) bytes (a
// smaller buffer aborts the process), and returns the number of bytes decoded.
// After an error the content of `out` is unspecified.
[[nodiscard]] std::expected<std::size_t, DecodeError> decode_into(std::string_view text,
                                                                  std::span<std::uint8_t> out);

}  // namespace pexo::base64
