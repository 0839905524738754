/*
 * Splits one URL pattern string into protocol, username, password, hostname, port, pathname,
 * search and hash by running a state machine over lenient tokens. run walks the tokens and calls
 * step, which looks for the delimiter that ends the current component. change_state then stores
 * the text between component_start_ and the current token in the matching Init field, fills
 * skipped components with empty text, and moves the start past the delimiter. rewind returns to
 * the component start so the same tokens can be reread under a new state once their role is known.
 * Tokens inside "{...}" never end a component, and a failure of the protocol callback aborts the
 * parse.
 */
#include "urlpattern/constructor_string_parser.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "urlpattern/tokenizer.hpp"

namespace pexo::urlpattern {
namespace {

// States follow URL order; Init, Authority and Done own no Init field.
enum class State : std::uint8_t {
  Init,
  Protocol,
  Authority,
  Username,
  Password,
  Hostname,
  Port,
  Pathname,
  Search,
  Hash,
  Done,
};

// The standard's constructor string parser, over lenient tokens.
class ConstructorStringParser {
 public:
  // Holds references only, so the input and the callback must outlive the parser, as they do
  // inside parse_constructor_string.
  ConstructorStringParser(std::string_view input, const ProtocolIsSpecial& protocol_is_special)
      : input_(input), protocol_is_special_(protocol_is_special) {}

  std::expected<Init, Error> run() {
    std::expected<std::vector<Token>, Error> tokens = tokenize(input_, TokenizePolicy::Lenient);
    if (!tokens) return std::unexpected(tokens.error());
    tokens_ = std::move(*tokens);
    while (token_index_ < tokens_.size()) {
      // change_state and rewind set this to 0, so the index stays exactly where they placed it.
      token_increment_ = 1;
      if (tokens_[token_index_].type == TokenType::End) {
        if (state_ == State::Init) {
          // No protocol: a relative pattern, starting with a path, a search or a hash.
          rewind();
          if (is_hash_prefix()) {
            change_state(State::Hash, 1);
          } else if (is_search_prefix()) {
            change_state(State::Search, 1);
          } else {
            // Skip 0 because the first token belongs to the pathname itself.
            change_state(State::Pathname, 0);
          }
          token_index_ += token_increment_;
          continue;
        }
        if (state_ == State::Authority) {
          // No "@": there is no username or password.
          rewind_and_set_state(State::Hostname);
          token_index_ += token_increment_;
          continue;
        }
        // Moving to Done stores the last component's text.
        change_state(State::Done, 0);
        break;
      }
      if (is_group_open()) {
        // Component boundaries never lie inside "{ ... }".
        ++group_depth_;
        token_index_ += token_increment_;
        continue;
      }
      if (group_depth_ > 0) {
        if (is_group_close()) {
          // The closing token still goes on to step below, so it can end a component.
          --group_depth_;
        } else {
          token_index_ += token_increment_;
          continue;
        }
      }
      // Only the protocol callback sets error_.
      if (!step()) return std::unexpected(*error_);
      token_index_ += token_increment_;
    }
    // A hostname without a port gets an empty port rather than an absent one.
    if (result_.hostname && !result_.port) result_.port = "";
    return std::move(result_);
  }

 private:
  bool step() {
    switch (state_) {
      case State::Init:
        // A ":" seen in Init means the text so far is a protocol; rewinding to token 0 rereads it
        // in the Protocol state.
        if (is_protocol_suffix()) rewind_and_set_state(State::Protocol);
        break;
      case State::Protocol:
        if (is_protocol_suffix()) {
          if (!compute_protocol_matches_a_special_scheme_flag()) return false;
          State next_state = State::Pathname;
          std::size_t skip = 1;
          if (next_is_authority_slashes()) {
            next_state = State::Authority;
            // Skips the ":" and both slashes, so Authority starts at the host text.
            skip = 3;
          } else if (protocol_matches_a_special_scheme_) {
            // A special scheme without slashes, as in "https:x", still goes to Authority, with a
            // skip of 1.
            next_state = State::Authority;
          }
          change_state(next_state, skip);
        }
        break;
      case State::Authority:
        if (is_identity_terminator()) {
          // An "@" shows that the authority starts with user info, so the same text is reread as
          // the username.
          rewind_and_set_state(State::Username);
        } else if (is_pathname_start() || is_search_prefix() || is_hash_prefix()) {
          // No "@" came before a path, search or hash, so the authority text is reread as the
          // hostname.
          rewind_and_set_state(State::Hostname);
        }
        break;
      case State::Username:
        if (is_password_prefix()) {
          change_state(State::Password, 1);
        } else if (is_identity_terminator()) {
          change_state(State::Hostname, 1);
        }
        break;
      case State::Password:
        if (is_identity_terminator()) change_state(State::Hostname, 1);
        break;
      case State::Hostname:
        // Bracket depth keeps the colons of "[::1]:8080" inside the hostname, and only the colon
        // after "]" starts the port.
        if (is_non_special_pattern_char(token_index_, "[")) {
          ++hostname_ipv6_bracket_depth_;
        } else if (is_non_special_pattern_char(token_index_, "]")) {
          --hostname_ipv6_bracket_depth_;
        } else if (is_non_special_pattern_char(token_index_, ":") &&
                   hostname_ipv6_bracket_depth_ == 0) {
          change_state(State::Port, 1);
        } else if (is_pathname_start()) {
          // Skip 0 keeps the "/" as part of the pathname, while "?" and "#" below are dropped with
          // a skip of 1.
          change_state(State::Pathname, 0);
        } else if (is_search_prefix()) {
          change_state(State::Search, 1);
        } else if (is_hash_prefix()) {
          change_state(State::Hash, 1);
        }
        break;
      case State::Port:
        if (is_pathname_start()) {
          change_state(State::Pathname, 0);
        } else if (is_search_prefix()) {
          change_state(State::Search, 1);
        } else if (is_hash_prefix()) {
          change_state(State::Hash, 1);
        }
        break;
      case State::Pathname:
        if (is_search_prefix()) {
          change_state(State::Search, 1);
        } else if (is_hash_prefix()) {
          change_state(State::Hash, 1);
        }
        break;
      case State::Search:
        if (is_hash_prefix()) change_state(State::Hash, 1);
        break;
      case State::Hash:
      case State::Done:
        break;
    }
    return true;
  }

  // Returns the Init field that the state fills, or null for states that own none.
  std::optional<std::string>* component(State state) {
    switch (state) {
      case State::Protocol:
        return &result_.protocol;
      case State::Username:
        return &result_.username;
      case State::Password:
        return &result_.password;
      case State::Hostname:
        return &result_.hostname;
      case State::Port:
        return &result_.port;
      case State::Pathname:
        return &result_.pathname;
      case State::Search:
        return &result_.search;
      case State::Hash:
        return &result_.hash;
      case State::Init:
      case State::Authority:
      case State::Done:
        break;
    }
    return nullptr;
  }

  static bool is_one_of(State state, std::initializer_list<State> states) {
    for (const State s : states) {
      if (s == state) return true;
    }
    return false;
  }

  void change_state(State new_state, std::size_t skip) {
    // The stored text runs from the component start up to, but not including, the delimiter token.
    if (std::optional<std::string>* current = component(state_)) {
      *current = make_component_string();
    }
    // A move out of Init or into Done fills nothing in.
    if (state_ != State::Init && new_state != State::Done) {
      // Components before the new one that the text skipped are empty, not wildcards.
      if (is_one_of(state_,
                    {State::Protocol, State::Authority, State::Username, State::Password}) &&
          is_one_of(new_state, {State::Port, State::Pathname, State::Search, State::Hash}) &&
          !result_.hostname) {
        result_.hostname = "";
      }
      if (is_one_of(state_, {State::Protocol, State::Authority, State::Username, State::Password,
                             State::Hostname, State::Port}) &&
          is_one_of(new_state, {State::Search, State::Hash}) && !result_.pathname) {
        result_.pathname = protocol_matches_a_special_scheme_ ? "/" : "";
      }
      if (is_one_of(state_, {State::Protocol, State::Authority, State::Username, State::Password,
                             State::Hostname, State::Port, State::Pathname}) &&
          new_state == State::Hash && !result_.search) {
        result_.search = "";
      }
    }
    state_ = new_state;
    // The index moves past the delimiter, and the increment of 0 stops run from advancing it
    // again.
    token_index_ += skip;
    component_start_ = token_index_;
    token_increment_ = 0;
  }

  void rewind() {
    token_index_ = component_start_;
    token_increment_ = 0;
  }

  void rewind_and_set_state(State state) {
    rewind();
    state_ = state;
  }

  [[nodiscard]] const Token& get_safe_token(std::size_t index) const {
    if (index < tokens_.size()) return tokens_[index];
    // Lookahead past the end, such as two tokens ahead near the end, reads this token.
    return tokens_.back();  // the end token
  }

  [[nodiscard]] bool is_non_special_pattern_char(std::size_t index, std::string_view value) const {
    const Token& token = get_safe_token(index);
    if (token.value != value) return false;
    // Only literal character tokens count as delimiters; a token of another type with the same
    // value never does.
    return token.type == TokenType::Char || token.type == TokenType::EscapedChar ||
           token.type == TokenType::InvalidChar;
  }

  [[nodiscard]] bool is_protocol_suffix() const {
    return is_non_special_pattern_char(token_index_, ":");
  }
  [[nodiscard]] bool next_is_authority_slashes() const {
    return is_non_special_pattern_char(token_index_ + 1, "/") &&
           is_non_special_pattern_char(token_index_ + 2, "/");
  }
  [[nodiscard]] bool is_identity_terminator() const {
    return is_non_special_pattern_char(token_index_, "@");
  }
  [[nodiscard]] bool is_password_prefix() const {
    return is_non_special_pattern_char(token_index_, ":");
  }
  [[nodiscard]] bool is_pathname_start() const {
    return is_non_special_pattern_char(token_index_, "/");
  }
  [[nodiscard]] bool is_hash_prefix() const {
    return is_non_special_pattern_char(token_index_, "#");
  }
  [[nodiscard]] bool is_search_prefix() const {
    if (is_non_special_pattern_char(token_index_, "?")) return true;
    // In run's loop the index is always below tokens_.size(), so direct indexing holds here.
    if (tokens_[token_index_].value != "?") return false;
    // A "?" modifier after a group is no search prefix.
    if (token_index_ == 0) return true;
    const TokenType previous = get_safe_token(token_index_ - 1).type;
    // For "/a?x" the "?" follows a plain char and starts the search; in "/:id?" it follows a Name
    // and stays with the group.
    return previous != TokenType::Name && previous != TokenType::Regexp &&
           previous != TokenType::Close && previous != TokenType::Asterisk;
  }
  [[nodiscard]] bool is_group_open() const { return tokens_[token_index_].type == TokenType::Open; }
  [[nodiscard]] bool is_group_close() const {
    return tokens_[token_index_].type == TokenType::Close;
  }

  [[nodiscard]] std::string make_component_string() const {
    const Token& token = tokens_[token_index_];
    // get_safe_token is used because a skip can move component_start_ past the last token.
    const std::size_t start = get_safe_token(component_start_).index;
    const std::size_t end = token.index;
    // Token indexes are byte offsets into input_; a start at or past the end yields an empty text.
    if (end <= start) return {};
    return std::string(input_.substr(start, end - start));
  }

  bool compute_protocol_matches_a_special_scheme_flag() {
    std::expected<bool, Error> special = protocol_is_special_(make_component_string());
    if (!special) {
      error_ = special.error();
      return false;
    }
    // The flag only ever turns on; later pathname defaults depend on it.
    if (*special) protocol_matches_a_special_scheme_ = true;
    return true;
  }

  std::string_view input_;
  const ProtocolIsSpecial& protocol_is_special_;
  std::vector<Token> tokens_;
  Init result_;
  std::size_t component_start_ = 0;
  std::size_t token_index_ = 0;
  std::size_t token_increment_ = 1;
  std::size_t group_depth_ = 0;
  long hostname_ipv6_bracket_depth_ = 0;
  bool protocol_matches_a_special_scheme_ = false;
  State state_ = State::Init;
  std::optional<Error> error_;
};

}  // namespace

// A fresh parser for each call, since the parser keeps state across tokens.
std::expected<Init, Error> parse_constructor_string(std::string_view input,
                                                    const ProtocolIsSpecial& protocol_is_special) {
  return ConstructorStringParser(input, protocol_is_special).run();
}

}  // namespace pexo::urlpattern
