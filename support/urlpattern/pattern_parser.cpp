/*
 * Turns a pattern string into a PartList. The input is first tokenized under the strict policy,
 * then step runs repeatedly, consuming tokens by index_. Literal text collects in
 * pending_fixed_value_ and is flushed as one FixedText part whenever a group part arrives or the
 * input ends. Fixed text, prefixes and suffixes pass through the caller's encoding callback, and a
 * callback failure ends the parse. The first failure is kept in error_ and returned by run;
 * parse_pattern_string builds a fresh parser for each call.
 */
#include "urlpattern/pattern_parser.hpp"

#include <optional>
#include <vector>

#include "urlpattern/regexp_generator.hpp"
#include "urlpattern/tokenizer.hpp"

namespace pexo::urlpattern {
namespace {

// The standard's pattern parser; a token "null" is a null pointer here.
class PatternParser {
 public:
  // options_ is a reference, so the options must outlive the parser, as they do for
  // parse_pattern_string's temporary; the segment wildcard regexp is computed once because
  // add_part compares every group's regexp with it.
  PatternParser(std::string_view input, const PatternOptions& options, EncodingCallback encode)
      : input_(input),
        options_(options),
        encode_(encode),
        segment_wildcard_regexp_(segment_wildcard_regexp(options)) {}

  // The loop ends because every successful step consumes at least one token, and the last
  // successful step consumes the End token that the tokenizer appends.
  std::expected<PartList, Error> run() {
    std::expected<std::vector<Token>, Error> tokens = tokenize(input_, TokenizePolicy::Strict);
    if (!tokens) return std::unexpected(tokens.error());
    tokens_ = std::move(*tokens);
    while (index_ < tokens_.size()) {
      // Every false return from step goes through fail, so error_ is set here.
      if (!step()) return std::unexpected(*error_);
    }
    return std::move(parts_);
  }

 private:
  // One round of the parse loop; false on error.
  bool step() {
    // <prefix char><name><regexp><modifier>, any of them absent.
    const Token* char_token = try_to_consume_token(TokenType::Char);
    // Example "/:id(\d+)?" under pathname options: Char "/", Name "id", Regexp "\d+", then the
    // modifier "?" is consumed below.
    const Token* name_token = try_to_consume_token(TokenType::Name);
    // After a name, only an explicit regexp may follow; a "*" is then left to be read as a
    // modifier, so ":id*" is a ZeroOrMore segment wildcard.
    const Token* regexp_or_wildcard_token = try_to_consume_regexp_or_wildcard_token(name_token);
    if (name_token != nullptr || regexp_or_wildcard_token != nullptr) {
      std::string prefix;
      if (char_token != nullptr) prefix = std::string(char_token->value);
      // Only the options' prefix code point can be a group prefix here. Under pathname options
      // "a:id" sends "a" back into the fixed text; with default options, whose prefix is empty,
      // every such character does.
      if (!prefix.empty() && prefix != options_.prefix_code_point) {
        pending_fixed_value_ += prefix;
        prefix.clear();
      }
      // The pending text becomes its own part before the group so the parts stay in input order.
      if (!maybe_add_part_from_pending_fixed_value()) return false;
      const Token* modifier_token = try_to_consume_modifier_token();
      return add_part(prefix, name_token, regexp_or_wildcard_token, "", modifier_token);
    }
    // A lone Char or EscapedChar only accumulates, so "abc" yields one FixedText part "abc".
    const Token* fixed_token = char_token;
    if (fixed_token == nullptr) fixed_token = try_to_consume_token(TokenType::EscapedChar);
    if (fixed_token != nullptr) {
      pending_fixed_value_ += fixed_token->value;
      return true;
    }
    // <open><char prefix><name><regexp><char suffix><close><modifier>
    const Token* open_token = try_to_consume_token(TokenType::Open);
    if (open_token != nullptr) {
      // Inside braces the prefix and suffix are whole runs of Char and EscapedChar tokens, not
      // just the prefix code point; e.g. "{/:id.x}" gives prefix "/", name "id" and suffix ".x".
      std::string prefix = consume_text();
      name_token = try_to_consume_token(TokenType::Name);
      regexp_or_wildcard_token = try_to_consume_regexp_or_wildcard_token(name_token);
      std::string suffix = consume_text();
      // A missing "}" is reported at the offset of the token found in its place.
      if (!consume_required_token(TokenType::Close)) return false;
      const Token* modifier_token = try_to_consume_modifier_token();
      return add_part(prefix, name_token, regexp_or_wildcard_token, suffix, modifier_token);
    }
    // Reaching this point means the next token fits no form above, e.g. a stray "}" or modifier.
    // Requiring End then reports it as unexpected text, while at the true end it completes the
    // parse.
    if (!maybe_add_part_from_pending_fixed_value()) return false;
    return consume_required_token(TokenType::End);
  }

  // Keeps only the first message so a later failure cannot hide the cause; it always returns
  // false, so callers can write "return fail(...)".
  bool fail(std::string what) {
    if (!error_) error_ = Error{"invalid pattern \"" + std::string(input_) + "\": " + what};
    return false;
  }

  // The returned pointer refers into tokens_, which run does not change after moving the tokens
  // in.
  const Token* try_to_consume_token(TokenType type) {
    if (index_ >= tokens_.size()) return nullptr;
    const Token& next = tokens_[index_];
    if (next.type != type) return nullptr;
    ++index_;
    return &next;
  }

  // "?" and "+" arrive as OtherModifier tokens, while "*" acts as a modifier only when tried here
  // after a group.
  const Token* try_to_consume_modifier_token() {
    const Token* token = try_to_consume_token(TokenType::OtherModifier);
    if (token != nullptr) return token;
    return try_to_consume_token(TokenType::Asterisk);
  }

  const Token* try_to_consume_regexp_or_wildcard_token(const Token* name_token) {
    const Token* token = try_to_consume_token(TokenType::Regexp);
    if (name_token == nullptr && token == nullptr) {
      token = try_to_consume_token(TokenType::Asterisk);
    }
    return token;
  }

  bool consume_required_token(TokenType type) {
    if (try_to_consume_token(type) != nullptr) return true;
    // The offset is the byte position of the offending token, or the input length when no tokens
    // remain.
    const std::size_t offset = index_ < tokens_.size() ? tokens_[index_].index : input_.size();
    // Only Close and End are ever required, so any type other than End is reported as a missing
    // "}".
    return fail(type == TokenType::End ? "unexpected text at offset " + std::to_string(offset)
                                       : "missing \"}\" at offset " + std::to_string(offset));
  }

  std::string consume_text() {
    std::string result;
    while (true) {
      const Token* token = try_to_consume_token(TokenType::Char);
      if (token == nullptr) token = try_to_consume_token(TokenType::EscapedChar);
      if (token == nullptr) break;
      result += token->value;
    }
    return result;
  }

  // A callback failure becomes the parse error, with the callback's message after the quoted
  // pattern.
  std::optional<std::string> encode_text(std::string_view text) {
    std::expected<std::string, Error> encoded = encode_(text);
    if (!encoded) {
      fail(encoded.error().message);
      return std::nullopt;
    }
    return std::move(*encoded);
  }

  // Does nothing on an empty buffer, so no empty FixedText part is ever added; the buffer is
  // cleared only after encoding succeeds.
  bool maybe_add_part_from_pending_fixed_value() {
    if (pending_fixed_value_.empty()) return true;
    std::optional<std::string> encoded = encode_text(pending_fixed_value_);
    if (!encoded) return false;
    pending_fixed_value_.clear();
    parts_.push_back(Part{PartType::FixedText, std::move(*encoded), Modifier::None, "", "", ""});
    return true;
  }

  bool add_part(const std::string& prefix, const Token* name_token,
                const Token* regexp_or_wildcard_token, const std::string& suffix,
                const Token* modifier_token) {
    // The value is one of "?", "*" or "+", since OtherModifier tokens carry "?" or "+" and
    // Asterisk tokens carry "*".
    Modifier modifier = Modifier::None;
    if (modifier_token != nullptr) {
      if (modifier_token->value == "?") {
        modifier = Modifier::Optional;
      } else if (modifier_token->value == "*") {
        modifier = Modifier::ZeroOrMore;
      } else if (modifier_token->value == "+") {
        modifier = Modifier::OneOrMore;
      }
    }
    if (name_token == nullptr && regexp_or_wildcard_token == nullptr &&
        modifier == Modifier::None) {
      // A "{foo}" grouping joins the surrounding text.
      pending_fixed_value_ += prefix;
      return true;
    }
    // Text pending before a group or a modified grouping must be emitted first to keep input
    // order.
    if (!maybe_add_part_from_pending_fixed_value()) return false;
    // An empty "{}?" produces no part at all.
    if (name_token == nullptr && regexp_or_wildcard_token == nullptr) {
      // A "{foo}?" grouping: the modifier keeps it apart.
      if (prefix.empty()) return true;
      std::optional<std::string> encoded = encode_text(prefix);
      if (!encoded) return false;
      parts_.push_back(Part{PartType::FixedText, std::move(*encoded), modifier, "", "", ""});
      return true;
    }
    // Choosing the expression: no regexp token means ":name", giving the segment wildcard; an
    // Asterisk gives ".*"; otherwise the written regexp.
    std::string regexp_value;
    if (regexp_or_wildcard_token == nullptr) {
      regexp_value = segment_wildcard_regexp_;
    } else if (regexp_or_wildcard_token->type == TokenType::Asterisk) {
      regexp_value = kFullWildcardRegexpValue;
    } else {
      regexp_value = regexp_or_wildcard_token->value;
    }
    // An explicit regexp equal to a wildcard's is that wildcard.
    PartType type = PartType::Regexp;
    // For example "(.*)" becomes a FullWildcard and "*" does too; such parts store an empty value.
    if (regexp_value == segment_wildcard_regexp_) {
      type = PartType::SegmentWildcard;
      regexp_value.clear();
    } else if (regexp_value == kFullWildcardRegexpValue) {
      type = PartType::FullWildcard;
      regexp_value.clear();
    }
    std::string name;
    if (name_token != nullptr) {
      name = name_token->value;
    } else if (regexp_or_wildcard_token != nullptr) {
      name = std::to_string(next_numeric_name_);
      ++next_numeric_name_;
    }
    // FixedText parts have empty names and group names are never empty here, so only group names
    // can collide.
    for (const Part& part : parts_) {
      if (part.name == name) return fail("duplicate group name \"" + name + "\"");
    }
    // The prefix and suffix are encoded only after the name check passes; the regexp value is not
    // encoded.
    std::optional<std::string> encoded_prefix = encode_text(prefix);
    if (!encoded_prefix) return false;
    std::optional<std::string> encoded_suffix = encode_text(suffix);
    if (!encoded_suffix) return false;
    parts_.push_back(Part{type, std::move(regexp_value), modifier, std::move(name),
                          std::move(*encoded_prefix), std::move(*encoded_suffix)});
    return true;
  }

  std::string_view input_;
  const PatternOptions& options_;
  EncodingCallback encode_;
  std::string segment_wildcard_regexp_;
  std::vector<Token> tokens_;
  PartList parts_;
  std::string pending_fixed_value_;
  std::size_t index_ = 0;
  std::size_t next_numeric_name_ = 0;
  std::optional<Error> error_;
};

}  // namespace

std::expected<PartList, Error> parse_pattern_string(std::string_view input,
                                                    const PatternOptions& options,
                                                    EncodingCallback encode) {
  return PatternParser(input, options, encode).run();
}

}  // namespace pexo::urlpattern
