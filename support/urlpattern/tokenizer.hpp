// The URL Pattern standard's tokenizer: a pattern string split into tokens.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string_view>
#include <vector>

#include "urlpattern/error.hpp"

namespace pexo::urlpattern {

enum class TokenType : std::uint8_t {
  Open,           // "{"
  Close,          // "}"
  Regexp,         // "(...)", value without the parentheses
  Name,           // ":name", value without the colon
  Char,           // a code point with no special meaning
  EscapedChar,    // "\c", value without the backslash
  OtherModifier,  // "?" or "+"
  Asterisk,       // "*"
  End,            // the end of the input
  InvalidChar,    // lenient policy only: what the strict policy rejects
};

// Strict rejects malformed input; lenient turns it into InvalidChar tokens
// (used by the constructor string parser, which only looks for separators).
enum class TokenizePolicy : std::uint8_t { Strict, Lenient };

struct Token {
  TokenType type = TokenType::InvalidChar;
  std::size_t index = 0;   // byte offset of the token's first code point in the input
  std::string_view value;  // refers into the input
};

// The input must be valid UTF-8 (see to_scalar_values); the tokens refer into it.
[[nodiscard]] std::expected<std::vector<Token>, Error> tokenize(std::string_view input,
                                                                TokenizePolicy policy);

}  // namespace pexo::urlpattern
