/*
 * Splits a pattern string into tokens in one forward pass over its UTF-8 bytes. index_ is the byte
 * offset where the current token starts and next_index_ the offset after the last decoded code
 * point; each token records index_ and then moves it on. Names and regexps are scanned ahead with
 * their own loops. Under the strict policy a fault stops the pass with an error; under the lenient
 * one it becomes an InvalidChar token and scanning goes on. Token values are views into the input,
 * so the input must outlive the returned tokens.
 */
#include "urlpattern/tokenizer.hpp"

#include <optional>
#include <string>

#include "urlpattern/name_code_point.hpp"
#include "urlpattern/utf8.hpp"

namespace pexo::urlpattern {
namespace {

// The standard's tokenizer, with byte offsets for its code point positions.
class Tokenizer {
 public:
  Tokenizer(std::string_view input, TokenizePolicy policy) : input_(input), policy_(policy) {}

  std::expected<std::vector<Token>, Error> run() {
    while (index_ < input_.size()) {
      // Each round decodes the code point at the start of the next token.
      seek_and_get_next_code_point(index_);
      if (code_point_ == U'*') {
        add_token_with_default_position_and_length(TokenType::Asterisk);
        continue;
      }
      if (code_point_ == U'+' || code_point_ == U'?') {
        add_token_with_default_position_and_length(TokenType::OtherModifier);
        continue;
      }
      if (code_point_ == U'\\') {
        // A backslash is one byte: it is the last code point when it ends the input.
        if (index_ + 1 == input_.size()) {
          if (!process_tokenizing_error(next_index_, index_, "a trailing backslash")) break;
          continue;
        }
        // The value starts after the backslash and covers one whole code point, which may be
        // several bytes, e.g. "\é" yields the two-byte value "é".
        const std::size_t escaped_index = next_index_;
        get_next_code_point();
        add_token_with_default_length(TokenType::EscapedChar, next_index_, escaped_index);
        continue;
      }
      if (code_point_ == U'{') {
        add_token_with_default_position_and_length(TokenType::Open);
        continue;
      }
      if (code_point_ == U'}') {
        add_token_with_default_position_and_length(TokenType::Close);
        continue;
      }
      if (code_point_ == U':') {
        // Breaking happens only under the strict policy, with error_ already set.
        if (!name()) break;
        continue;
      }
      if (code_point_ == U'(') {
        if (!regexp()) break;
        continue;
      }
      add_token_with_default_position_and_length(TokenType::Char);
    }
    if (error_) return std::unexpected(*error_);
    // The End token has an empty value at the input's length, since index_ has reached it.
    add_token_with_default_length(TokenType::End, index_, index_);
    return std::move(tokens_);
  }

 private:
  void get_next_code_point() {
    const DecodedCodePoint decoded = decode_code_point(input_, next_index_);
    code_point_ = decoded.code_point;
    next_index_ += decoded.length;
  }

  void seek_and_get_next_code_point(std::size_t index) {
    next_index_ = index;
    get_next_code_point();
  }

  // The token's index is where the whole token starts, e.g. the ":" of a name, while its value may
  // begin later.
  void add_token(TokenType type, std::size_t next_position, std::size_t value_position,
                 std::size_t value_length) {
    tokens_.push_back(Token{type, index_, input_.substr(value_position, value_length)});
    index_ = next_position;
  }

  void add_token_with_default_length(TokenType type, std::size_t next_position,
                                     std::size_t value_position) {
    add_token(type, next_position, value_position, next_position - value_position);
  }

  void add_token_with_default_position_and_length(TokenType type) {
    add_token_with_default_length(type, next_index_, index_);
  }

  // False when the strict policy turns the fault into an error.
  bool process_tokenizing_error(std::size_t next_position, std::size_t value_position,
                                std::string_view what) {
    if (policy_ == TokenizePolicy::Strict) {
      // The reported offset is the token's start, e.g. the position of the ":" or "(".
      error_ = Error{"invalid pattern \"" + std::string(input_) + "\": " + std::string(what) +
                     " at offset " + std::to_string(index_)};
      return false;
    }
    // The InvalidChar value runs from value_position to next_position, where scanning resumes.
    add_token_with_default_length(TokenType::InvalidChar, next_position, value_position);
    return true;
  }

  // Reads name code points from the byte after ":" until one fails; ":id/" gives Name "id" and
  // leaves index_ at "/".
  bool name() {
    std::size_t name_position = next_index_;
    const std::size_t name_start = name_position;
    while (name_position < input_.size()) {
      seek_and_get_next_code_point(name_position);
      const bool first = name_position == name_start;
      if (!is_valid_name_code_point(code_point_, first)) break;
      name_position = next_index_;
    }
    if (name_position <= name_start) {
      // Digits are not ID_Start, so ":1" fails here; leniently the ":" alone becomes InvalidChar.
      return process_tokenizing_error(name_start, index_, "a \":\" without a group name");
    }
    add_token_with_default_length(TokenType::Name, name_position, name_start);
    return true;
  }

  // depth counts open parentheses, and nested groups are allowed only in the "(?" form;
  // regexp_position is the byte after the last accepted code point.
  bool regexp() {
    int depth = 1;
    std::size_t regexp_position = next_index_;
    const std::size_t regexp_start = regexp_position;
    std::string_view fault;
    while (regexp_position < input_.size()) {
      seek_and_get_next_code_point(regexp_position);
      if (code_point_ > 0x7F) {
        fault = "a non-ASCII code point in a regular expression group";
        break;
      }
      // Only the very first code point of the group is checked for "?".
      if (regexp_position == regexp_start && code_point_ == U'?') {
        fault = "a regular expression group starting with \"?\"";
        break;
      }
      // Both the backslash and the escaped code point stay in the value, so "(\))" gives "\)" and
      // does not close early.
      if (code_point_ == U'\\') {
        if (regexp_position + 1 == input_.size()) {
          fault = "a trailing backslash in a regular expression group";
          break;
        }
        get_next_code_point();
        if (code_point_ > 0x7F) {
          fault = "a non-ASCII code point in a regular expression group";
          break;
        }
        regexp_position = next_index_;
        continue;
      }
      if (code_point_ == U')') {
        --depth;
        if (depth == 0) {
          regexp_position = next_index_;
          break;
        }
      } else if (code_point_ == U'(') {
        ++depth;
        if (regexp_position + 1 == input_.size()) {
          fault = "an unterminated regular expression group";
          break;
        }
        // The code point after "(" is only peeked at, and next_index_ is restored so the "?" is
        // handled again in the next round.
        const std::size_t temporary_position = next_index_;
        get_next_code_point();
        if (code_point_ != U'?') {
          fault = "a capturing group inside a regular expression group";
          break;
        }
        next_index_ = temporary_position;
      }
      regexp_position = next_index_;
    }
    if (fault.empty() && depth != 0) fault = "an unterminated regular expression group";
    // regexp_position lies one past ")", so subtracting one leaves the body length; "()" gives
    // zero.
    if (fault.empty() && regexp_position - regexp_start - 1 == 0) {
      fault = "an empty regular expression group";
    }
    // Leniently the "(" alone becomes InvalidChar and scanning resumes just after it.
    if (!fault.empty()) return process_tokenizing_error(regexp_start, index_, fault);
    // Example "(\d+)" at offset 0: the start is 1 and the position 5, so the value is "\d+" of
    // length 3.
    add_token(TokenType::Regexp, regexp_position, regexp_start, regexp_position - regexp_start - 1);
    return true;
  }

  std::string_view input_;
  TokenizePolicy policy_;
  std::vector<Token> tokens_;
  std::size_t index_ = 0;
  std::size_t next_index_ = 0;
  char32_t code_point_ = 0;
  std::optional<Error> error_;
};

}  // namespace

std::expected<std::vector<Token>, Error> tokenize(std::string_view input, TokenizePolicy policy) {
  return Tokenizer(input, policy).run();
}

}  // namespace pexo::urlpattern
