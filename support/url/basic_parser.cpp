/*
 * Implements the URL Standard's basic URL parser as a state machine over prepared input.
 * basic_parse first builds a PreparedInput, which trims (only without an override), removes tabs
 * and newlines and repairs invalid UTF-8. It then hands that view to a Machine, which walks the
 * states and writes scheme, credentials, host, port, path, query and fragment into the caller's
 * UrlBuilder in input order. Instead of stepping one code point at a time, most states scan ahead
 * with a byte-class table to the next delimiter and consume whole runs. A state override switches
 * to setter behaviour, with early returns and Stop::Rejected where the standard leaves the URL
 * unchanged.
 */
#include "url/basic_parser.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "url/host_parser.hpp"
#include "url/percent_encode.hpp"
#include "url/scheme.hpp"
#include "url/utf8.hpp"

namespace pexo::url::detail {
namespace {

// Machine::c() returns this past the end; bytes are widened as unsigned char, so no real byte
// equals it.
constexpr int kEof = -1;

bool is_alpha(char c) noexcept {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_digit(char c) noexcept {
  return c >= '0' && c <= '9';
}
// Characters allowed in a scheme after its first letter, which SchemeStart checks on its own.
bool is_scheme_char(char c) noexcept {
  return is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.';
}
bool is_tab_or_newline(char c) noexcept {
  return c == '\t' || c == '\n' || c == '\r';
}

// Delimiter classes, so that the scanning loops test one table entry per byte.
enum : std::uint8_t {
  // Each class is a distinct bit so masks can combine them, e.g. kSlash | kBackslash is 3, the
  // separators of special URLs.
  kSlash = 1,
  kBackslash = 2,
  kQuestion = 4,
  kHash = 8,
  kColon = 16,
  kBracket = 32,
};

// Every byte not listed maps to 0, which no mask matches; '[' and ']' share one class, and
// host_state tells them apart by the byte itself.
constexpr std::array<std::uint8_t, 256> make_delimiters() noexcept {
  std::array<std::uint8_t, 256> table{};
  table['/'] = kSlash;
  table['\\'] = kBackslash;
  table['?'] = kQuestion;
  table['#'] = kHash;
  table[':'] = kColon;
  table['['] = kBracket;
  table[']'] = kBracket;
  return table;
}

constexpr std::array<std::uint8_t, 256> kDelimiters = make_delimiters();

// The cast to unsigned char makes bytes above 0x7f index 128..255 instead of a negative position.
std::uint8_t delimiter(char c) noexcept {
  return kDelimiters[static_cast<unsigned char>(c)];
}

// Scans from `from` to the first byte with a class in `mask`, or the end.
std::size_t find_delimiter(std::string_view in, std::size_t from, std::uint8_t mask) noexcept {
  // When no byte matches, the result is in.size(), which the callers compare with n_.
  while (from < in.size() && (delimiter(in[from]) & mask) == 0) {
    ++from;
  }
  return from;
}

// Exactly two characters, a letter then ':' or '|': "c|" counts, "c:/" does not.
bool is_windows_drive_letter(std::string_view s) noexcept {
  return s.size() == 2 && is_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}

// True for "C:" alone or followed by '/', '\\', '?' or '#'; "C:x" is false, so such a reference
// keeps the base path.
bool starts_with_windows_drive_letter(std::string_view s) noexcept {
  if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) {
    return false;
  }
  if (s.size() == 2) {
    return true;
  }
  const char c = s[2];
  return c == '/' || c == '\\' || c == '?' || c == '#';
}

// Only the ':' form counts here; "c|" does not.
bool is_normalized_windows_drive_letter(std::string_view s) noexcept {
  return s.size() == 2 && is_alpha(s[0]) && s[1] == ':';
}

// "%2e" in any case, the percent-encoded form of ".".
bool is_encoded_dot(std::string_view s) noexcept {
  return s.size() == 3 && s[0] == '%' && s[1] == '2' && (s[2] == 'e' || s[2] == 'E');
}

bool is_single_dot(std::string_view s) noexcept {
  return s == "." || is_encoded_dot(s);
}

// The check is chosen by length: "..", ".%2e" or "%2e.", and "%2e%2e", with the e in either case.
bool is_double_dot(std::string_view s) noexcept {
  switch (s.size()) {
    case 2:
      return s == "..";
    case 4:
      return (s[0] == '.' && is_encoded_dot(s.substr(1))) ||
             (is_encoded_dot(s.substr(0, 3)) && s[3] == '.');
    case 6:
      return is_encoded_dot(s.substr(0, 3)) && is_encoded_dot(s.substr(3));
    default:
      return false;
  }
}

// The input as the state machine reads it: without leading and trailing C0
// controls and spaces (unless a setter runs it), without tabs and newlines,
// and well-formed UTF-8. Borrows the caller's text when nothing changes.
class PreparedInput {
 public:
  // Trimming removes every byte up to 0x20, which covers the C0 controls and space; basic_parse
  // turns it off for setters.
  PreparedInput(std::string_view input, bool trim) {
    if (trim) {
      while (!input.empty() && static_cast<unsigned char>(input.front()) <= 0x20) {
        input.remove_prefix(1);
      }
      while (!input.empty() && static_cast<unsigned char>(input.back()) <= 0x20) {
        input.remove_suffix(1);
      }
    }
    // One pass decides both whether a filtered copy is needed and whether the UTF-8 check can be
    // skipped.
    bool has_tab_or_newline = false;
    bool ascii = true;
    scan(input, has_tab_or_newline, ascii);
    // With no tab or newline, view_ borrows the caller's text, which must outlive this object.
    view_ = input;
    if (has_tab_or_newline) {
      // At most input.size() bytes are kept, so one reservation covers the filtered copy.
      storage_.reserve(input.size());
      for (char c : input) {
        if (!is_tab_or_newline(c)) {
          storage_.push_back(c);
        }
      }
      view_ = storage_;
    }
    // Pure ASCII is always valid UTF-8, so validation runs only when some byte has its top bit
    // set; the repaired text replaces storage_ and view_ is pointed at it.
    if (!ascii && !is_valid_utf8(view_)) {
      storage_ = repair_utf8(view_);
      view_ = storage_;
    }
  }
  // Copying is deleted because view_ may point into storage_, and a copy would keep viewing the
  // source's buffer.
  PreparedInput(const PreparedInput&) = delete;
  PreparedInput& operator=(const PreparedInput&) = delete;

  [[nodiscard]] std::string_view view() const noexcept { return view_; }

 private:
  // Eight bytes at a time: whether any byte is a tab or newline, whether all are ASCII.
  static void scan(std::string_view input, bool& has_tab_or_newline, bool& ascii) noexcept {
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
    // The well-known zero-byte test: XOR with the repeated byte zeroes the matching bytes, and (x
    // - ones) & ~x & high is nonzero exactly when some byte of x is zero. memcpy avoids unaligned
    // loads, and neither result depends on byte order.
    const auto has_byte = [](std::uint64_t word, unsigned char byte) {
      const std::uint64_t x = word ^ (kOnes * byte);
      return ((x - kOnes) & ~x & kHigh) != 0;
    };
    std::uint64_t high = 0;
    bool found = false;
    std::size_t i = 0;
    for (; i + 8 <= input.size(); i += 8) {
      std::uint64_t word = 0;
      std::memcpy(&word, input.data() + i, 8);
      high |= word;
      found = found || has_byte(word, '\t') || has_byte(word, '\n') || has_byte(word, '\r');
    }
    for (; i < input.size(); ++i) {
      high |= static_cast<unsigned char>(input[i]);
      found = found || is_tab_or_newline(input[i]);
    }
    has_tab_or_newline = found;
    ascii = (high & kHigh) == 0;
  }

  // Empty unless the input needed filtering or repair.
  std::string storage_;
  std::string_view view_;
};

// Holds the read position p_ into the prepared input and the current state. Before
// percent-encoding into url_.out(), the states call begin_query, begin_fragment or
// begin_opaque_path, so each component's bytes follow its start.
class Machine {
 public:
  // Without an override the machine starts at SchemeStart; with one it starts at the given state.
  Machine(std::string_view input, const Url* base, UrlBuilder& url,
          std::optional<State> state_override) noexcept
      : in_(input),
        n_(input.size()),
        base_(base),
        url_(url),
        override_(state_override),
        state_(state_override.value_or(State::SchemeStart)) {}

  std::expected<Stop, ParseError> run();

 private:
  // The byte at p_ as 0..255, or kEof at the end, like the standard's c with EOF.
  [[nodiscard]] int c() const noexcept {
    return p_ < n_ ? static_cast<unsigned char>(in_[p_]) : kEof;
  }
  // Looks one past p_ without reading beyond the end.
  [[nodiscard]] bool next_is(char ch) const noexcept { return p_ + 1 < n_ && in_[p_ + 1] == ch; }
  // Backslash counts only once the URL is special, so the answer depends on the scheme set so far.
  [[nodiscard]] bool is_slash(int ch) const noexcept {
    return ch == '/' || (url_.special() && ch == '\\');
  }
  [[nodiscard]] std::string_view rest() const noexcept { return in_.substr(p_); }
  // "/" and, for special URLs, "\\".
  [[nodiscard]] std::uint8_t slashes() const noexcept {
    return static_cast<std::uint8_t>(url_.special() ? kSlash | kBackslash : kSlash);
  }

  std::expected<Stop, ParseError> scheme_state();
  std::expected<Stop, ParseError> host_state();
  std::expected<Stop, ParseError> port_state();
  std::expected<Stop, ParseError> file_host_state();
  std::expected<Stop, ParseError> path_state();
  std::expected<void, ParseError> write_host(std::string_view buffer);

  std::string_view in_;
  std::size_t n_;
  // Only ever moves forward, except for scheme_state's rewind to 0.
  std::size_t p_ = 0;
  const Url* base_;
  UrlBuilder& url_;
  std::optional<State> override_;
  State state_;
};

// Each state either returns, or sets p_ to the code point the next state
// reads first (the standard's "decrease pointer by 1" is leaving p_ alone).
std::expected<Stop, ParseError> Machine::run() {
  // Each case must change state_, move p_ or return; otherwise the loop would repeat it for ever.
  for (;;) {
    switch (state_) {
      case State::SchemeStart:
        // SchemeStart consumes nothing; the Scheme state scans again from the same p_.
        if (p_ < n_ && is_alpha(in_[p_])) {
          state_ = State::Scheme;
        } else if (!override_) {
          state_ = State::NoScheme;
        } else {
          // With an override, a scheme that does not start with a letter fails.
          return std::unexpected(ParseError::RelativeUrlWithoutBase);
        }
        break;

      case State::Scheme: {
        auto result = scheme_state();
        if (!result || state_ == State::Scheme) {
          return result;
        }
        break;
      }

      case State::NoScheme:
        if (base_ == nullptr) {
          return std::unexpected(ParseError::RelativeUrlWithoutBase);
        }
        // A base with an opaque path, e.g. "mailto:x", accepts only a fragment such as "#f";
        // scheme, path and query are copied, and p_ moves past the '#'.
        if (base_->has_opaque_path()) {
          if (c() != '#') {
            return std::unexpected(ParseError::RelativeUrlWithCannotBeABaseBase);
          }
          url_.set_scheme(base_->scheme());
          url_.copy_path(*base_);
          url_.copy_query(*base_);
          url_.begin_fragment();
          ++p_;
          state_ = State::Fragment;
        } else {
          // Otherwise the reference resolves against the base, and a file base takes the file
          // rules.
          state_ = base_->scheme() == "file" ? State::File : State::Relative;
        }
        break;

      case State::SpecialRelativeOrAuthority:
        if (c() == '/' && next_is('/')) {
          state_ = State::SpecialAuthorityIgnoreSlashes;
          p_ += 2;
        } else {
          state_ = State::Relative;
        }
        break;

      case State::PathOrAuthority:
        if (c() == '/') {
          state_ = State::Authority;
          ++p_;
        } else {
          state_ = State::Path;
        }
        break;

      // The scheme always comes from the base. A leading slash means the input supplies everything
      // from the authority on; otherwise authority, path and query are copied first and then
      // partly replaced.
      case State::Relative: {
        url_.set_scheme(base_->scheme());
        const int ch = c();
        if (is_slash(ch)) {
          state_ = State::RelativeSlash;
          ++p_;
          break;
        }
        url_.copy_authority(*base_);
        url_.copy_path(*base_);
        url_.copy_query(*base_);
        if (ch == '?') {
          url_.begin_query();
          ++p_;
          state_ = State::Query;
        } else if (ch == '#') {
          url_.begin_fragment();
          ++p_;
          state_ = State::Fragment;
        } else if (ch != kEof) {
          url_.drop_query();
          url_.path_shorten();
          state_ = State::Path;
        } else {
          // Empty rest: the result is the base without its fragment, which was never copied.
          return Stop::Done;
        }
        break;
      }

      case State::RelativeSlash: {
        const int ch = c();
        // For special URLs "//" and "\\\\" both start an authority; a single slash before a path
        // keeps the base's authority but not its path.
        if (url_.special() && (ch == '/' || ch == '\\')) {
          state_ = State::SpecialAuthorityIgnoreSlashes;
          ++p_;
        } else if (ch == '/') {
          state_ = State::Authority;
          ++p_;
        } else {
          url_.copy_authority(*base_);
          state_ = State::Path;
        }
        break;
      }

      case State::SpecialAuthoritySlashes:
        if (c() == '/' && next_is('/')) {
          p_ += 2;
        }
        state_ = State::SpecialAuthorityIgnoreSlashes;
        break;

      case State::SpecialAuthorityIgnoreSlashes:
        while (p_ < n_ && (in_[p_] == '/' || in_[p_] == '\\')) {
          ++p_;
        }
        state_ = State::Authority;
        break;

      case State::Authority: {
        // The standard collects code points up to each "@" and percent-encodes
        // them as userinfo; only the last "@" ends the credentials, so they
        // are everything before it.
        const std::size_t end =
            find_delimiter(in_, p_, static_cast<std::uint8_t>(slashes() | kQuestion | kHash));
        const std::size_t at = in_.substr(p_, end - p_).rfind('@');
        if (at != std::string_view::npos) {
          if (p_ + at + 1 == end) {
            return std::unexpected(ParseError::EmptyHost);
          }
          // Everything before the last "@" goes to write_credentials as raw input, and p_ then
          // moves past the "@".
          url_.write_credentials(in_.substr(p_, at));
          p_ += at + 1;
        }
        state_ = State::Host;
        break;
      }

      case State::Host:
      case State::Hostname: {
        auto result = host_state();
        // Without an override the loop always continues; a setter stops unless host_state moved on
        // to Port or FileHost.
        if (!result || (override_ && state_ != State::Port && state_ != State::FileHost)) {
          return result;
        }
        break;
      }

      case State::Port:
        if (auto result = port_state(); !result || state_ == State::Port) {
          return result;
        }
        break;

      // The scheme is set only when absent, which happens when a reference against a file base
      // arrives through NoScheme.
      case State::File: {
        if (!url_.has_scheme()) {
          url_.set_scheme("file");
        }
        url_.set_empty_host();
        const int ch = c();
        if (ch == '/' || ch == '\\') {
          state_ = State::FileSlash;
          ++p_;
          break;
        }
        // Without a file base nothing is inherited, and the rest is read as a path.
        if (base_ == nullptr || base_->scheme() != "file") {
          state_ = State::Path;
          break;
        }
        url_.copy_host(*base_);
        url_.copy_path(*base_);
        url_.copy_query(*base_);
        if (ch == '?') {
          url_.begin_query();
          ++p_;
          state_ = State::Query;
        } else if (ch == '#') {
          url_.begin_fragment();
          ++p_;
          state_ = State::Fragment;
        } else if (ch != kEof) {
          url_.drop_query();
          // As the standard asks, a reference starting with a drive letter does not shorten the
          // base path but starts the path anew; any other reference loses the base's last segment.
          if (!starts_with_windows_drive_letter(rest())) {
            url_.path_shorten();
          } else {
            url_.begin_path();
          }
          state_ = State::Path;
        } else {
          return Stop::Done;
        }
        break;
      }

      case State::FileSlash: {
        const int ch = c();
        if (ch == '/' || ch == '\\') {
          state_ = State::FileHost;
          ++p_;
          break;
        }
        if (base_ != nullptr && base_->scheme() == "file") {
          url_.copy_host(*base_);
          if (!starts_with_windows_drive_letter(rest())) {
            // The base path's first segment, when it is a drive letter like "C:".
            std::string_view first = base_->pathname();
            // The leading '/' is dropped and the text kept up to the next '/', e.g. "/C:/a" gives
            // "C:"; with no further '/', find returns npos and the text is kept whole.
            first.remove_prefix(first.empty() ? 0 : 1);
            first = first.substr(0, first.find('/'));
            if (is_normalized_windows_drive_letter(first)) {
              url_.path_push(first);
            }
          }
        }
        state_ = State::Path;
        break;
      }

      case State::FileHost: {
        auto result = file_host_state();
        if (!result || (override_ && state_ == State::FileHost)) {
          return result;
        }
        break;
      }

      // Special URLs consume one leading slash or backslash as the path's first separator; without
      // an override, other URLs let '?' and '#' start a query or fragment at once.
      case State::PathStart: {
        const int ch = c();
        if (url_.special()) {
          state_ = State::Path;
          if (ch == '/' || ch == '\\') {
            ++p_;
          }
        } else if (!override_ && ch == '?') {
          url_.begin_query();
          ++p_;
          state_ = State::Query;
        } else if (!override_ && ch == '#') {
          url_.begin_fragment();
          ++p_;
          state_ = State::Fragment;
        } else if (ch != kEof) {
          state_ = State::Path;
          if (ch == '/') {
            ++p_;
          }
        } else {
          // A setter run that ends here on a URL without a host gives the path one empty segment,
          // as the standard asks.
          if (override_ && !url_.has_host()) {
            url_.path_push_empty();
          }
          return Stop::Done;
        }
        break;
      }

      case State::Path:
        if (auto result = path_state(); !result || state_ == State::Path) {
          return result;
        }
        break;

      case State::OpaquePath: {
        std::size_t end = p_;
        // With an override '?' is part of the opaque path, and only '#' ends it.
        while (end < n_ && in_[end] != '#' && (override_ || in_[end] != '?')) {
          ++end;
        }
        percent_encode(in_.substr(p_, end - p_), EncodeSet::C0Control, url_.out());
        // Spaces that end an opaque path are dropped: "sc:a ?b" is "sc:a?b".
        url_.strip_trailing_path_spaces();
        // At the input's end the run is over; otherwise p_ skips the '?' or '#', so Query and
        // Fragment start after it.
        if (end == n_) {
          return Stop::Done;
        }
        p_ = end + 1;
        if (in_[end] == '?') {
          url_.begin_query();
          state_ = State::Query;
        } else {
          url_.begin_fragment();
          state_ = State::Fragment;
        }
        break;
      }

      case State::Query: {
        // A setter's query runs to the end, '#' included; otherwise it stops at the first '#'.
        // Special URLs use the SpecialQuery set.
        std::size_t end = override_ ? n_ : in_.find('#', p_);
        if (end == std::string_view::npos) {
          end = n_;
        }
        percent_encode(in_.substr(p_, end - p_),
                       url_.special() ? EncodeSet::SpecialQuery : EncodeSet::Query, url_.out());
        if (end == n_) {
          return Stop::Done;
        }
        p_ = end + 1;
        url_.begin_fragment();
        state_ = State::Fragment;
        break;
      }

      case State::Fragment:
        // The fragment is all the rest of the input, so this state always ends the run.
        percent_encode(rest(), EncodeSet::Fragment, url_.out());
        return Stop::Done;
    }
  }
}

// Leaves state_ at Scheme when the run should stop with the result.
std::expected<Stop, ParseError> Machine::scheme_state() {
  // Takes the longest run of scheme characters from p_, which is a scheme only if ':' follows:
  // "ab+c:x" gives "ab+c", while "ab c:x" has none.
  std::size_t end = p_;
  while (end < n_ && is_scheme_char(in_[end])) {
    ++end;
  }
  if (end == n_ || in_[end] != ':') {
    if (override_) {
      return std::unexpected(ParseError::RelativeUrlWithoutBase);
    }
    state_ = State::NoScheme;
    // Returning Done with state_ changed lets run() continue in NoScheme, which reads the whole
    // input as a relative reference.
    p_ = 0;  // start over
    return Stop::Done;
  }
  const std::string_view raw = in_.substr(p_, end - p_);
  // Setter path: the scheme is lowercased in ASCII, then the change is refused for a switch
  // between special and non-special, for "file" with credentials or a port, and when the current
  // file URL's host is empty.
  if (override_) {
    std::string scheme(raw);
    for (char& ch : scheme) {
      if (ch >= 'A' && ch <= 'Z') {
        ch = static_cast<char>(ch + 32);
      }
    }
    if (url_.special() != is_special_scheme(scheme)) {
      return Stop::Rejected;
    }
    if ((url_.includes_credentials() || url_.port()) && scheme == "file") {
      return Stop::Rejected;
    }
    if (url_.scheme_is_file() && url_.host_is_empty()) {
      return Stop::Rejected;
    }
    url_.replace_scheme(scheme);
    if (url_.port() && url_.port() == default_port(scheme)) {
      url_.remove_port();
    }
    return Stop::Done;
  }
  url_.set_scheme(raw);
  p_ = end + 1;
  // The comparisons below read url_.scheme() back instead of using raw.
  const std::string_view scheme = url_.scheme();
  if (scheme == "file") {
    state_ = State::File;
  } else if (url_.special() && base_ != nullptr && base_->scheme() == scheme) {
    state_ = State::SpecialRelativeOrAuthority;
  } else if (url_.special()) {
    state_ = State::SpecialAuthoritySlashes;
  } else if (c() == '/') {
    state_ = State::PathOrAuthority;
    ++p_;
  } else {
    url_.begin_opaque_path();
    state_ = State::OpaquePath;
  }
  return Stop::Done;
}

std::expected<void, ParseError> Machine::write_host(std::string_view buffer) {
  // The host is parsed straight into url_.out(); on failure abandon_host is called before the
  // error is returned.
  url_.begin_host();
  if (auto host = parse_host(buffer, !url_.special(), url_.out()); !host) {
    url_.abandon_host();
    return host;
  }
  return {};
}

// Host and hostname states. With an override, a state other than Port or
// FileHost afterwards means the run is over.
std::expected<Stop, ParseError> Machine::host_state() {
  // A setter on a file URL handles the host in FileHost instead.
  if (override_ && url_.scheme_is_file()) {
    state_ = State::FileHost;
    return Stop::Done;
  }
  const auto stops = static_cast<std::uint8_t>(slashes() | kQuestion | kHash);
  std::size_t end = p_;
  bool inside_brackets = false;
  // Jumps between candidate delimiters; ':' ends the host only outside brackets, so "[::1]:8080"
  // splits at the ':' after ']'.
  for (;; ++end) {
    end = find_delimiter(in_, end, static_cast<std::uint8_t>(stops | kColon | kBracket));
    if (end == n_) {
      break;
    }
    const char ch = in_[end];
    if ((delimiter(ch) & stops) != 0 || (ch == ':' && !inside_brackets)) {
      break;
    }
    if (ch == '[') {
      inside_brackets = true;
    } else if (ch == ']') {
      inside_brackets = false;
    }
  }
  const std::string_view buffer = in_.substr(p_, end - p_);
  if (end < n_ && in_[end] == ':') {
    if (buffer.empty()) {
      return std::unexpected(ParseError::EmptyHost);
    }
    if (override_ == State::Hostname) {
      return std::unexpected(ParseError::InvalidDomainCharacter);
    }
    if (auto host = write_host(buffer); !host) {
      return std::unexpected(host.error());
    }
    p_ = end + 1;
    state_ = State::Port;
    return Stop::Done;
  }
  if (url_.special() && buffer.empty()) {
    return std::unexpected(ParseError::EmptyHost);
  }
  // A setter may not empty the host while credentials or a port remain.
  if (override_ && buffer.empty() && (url_.includes_credentials() || url_.port())) {
    return Stop::Rejected;
  }
  if (auto host = write_host(buffer); !host) {
    return std::unexpected(host.error());
  }
  // p_ stays on the delimiter, which PathStart consumes.
  p_ = end;
  state_ = State::PathStart;
  return Stop::Done;
}

// Leaves state_ at Port when the run should stop with the result.
std::expected<Stop, ParseError> Machine::port_state() {
  // The digit run must end at the input's end or at a slash, '?' or '#', except for setters, which
  // ignore trailing text: setting the port to "8080abc" gives 8080.
  std::size_t end = p_;
  while (end < n_ && is_digit(in_[end])) {
    ++end;
  }
  const bool at_delimiter =
      end == n_ || (delimiter(in_[end]) & (slashes() | kQuestion | kHash)) != 0;
  if (!at_delimiter && !override_) {
    return std::unexpected(ParseError::InvalidPort);
  }
  if (end > p_) {
    // The bound is checked after every digit, so long runs cannot overflow: "65536" fails on its
    // fifth digit, while "0080" is 80.
    std::uint32_t value = 0;
    for (std::size_t i = p_; i < end; ++i) {
      value = value * 10 + static_cast<std::uint32_t>(in_[i] - '0');
      if (value > 65535) {
        return std::unexpected(ParseError::InvalidPort);
      }
    }
    const auto port = static_cast<std::uint16_t>(value);
    url_.set_port(port == default_port(url_.scheme()) ? std::nullopt
                                                      : std::optional<std::uint16_t>(port));
    if (override_) {
      return Stop::Done;
    }
  } else if (override_) {
    // A setter given no digits, e.g. "abc", fails.
    return std::unexpected(ParseError::InvalidPort);
  }
  p_ = end;
  state_ = State::PathStart;
  return Stop::Done;
}

// Leaves state_ at FileHost when a setter's run should stop with the result.
std::expected<Stop, ParseError> Machine::file_host_state() {
  // File hosts end at '/', '\\', '?' or '#' regardless of the scheme.
  const std::size_t end = find_delimiter(in_, p_, kSlash | kBackslash | kQuestion | kHash);
  const std::string_view buffer = in_.substr(p_, end - p_);
  if (!override_ && is_windows_drive_letter(buffer)) {
    state_ = State::Path;  // the path state reads the buffer again
    return Stop::Done;
  }
  if (buffer.empty()) {
    url_.set_empty_host();
  } else {
    if (auto host = write_host(buffer); !host) {
      return std::unexpected(host.error());
    }
    if (url_.host() == "localhost") {
      url_.set_empty_host();
    }
  }
  if (override_) {
    return Stop::Done;
  }
  p_ = end;
  state_ = State::PathStart;
  return Stop::Done;
}

// Reads segments up to the end of the path. Leaves state_ at Path when the
// input ends there.
std::expected<Stop, ParseError> Machine::path_state() {
  const std::uint8_t separators = slashes();
  // With an override '?' and '#' are path bytes, so only separators end a segment.
  const auto stops = static_cast<std::uint8_t>(separators | (override_ ? 0 : kQuestion | kHash));
  for (;;) {
    const std::size_t end = find_delimiter(in_, p_, stops);
    const std::string_view segment = in_.substr(p_, end - p_);
    const bool slash = end < n_ && (delimiter(in_[end]) & separators) != 0;
    // ".." removes the last segment, and at the end of the path it also adds an empty one:
    // "/a/b/.." becomes "/a/".
    if (is_double_dot(segment)) {
      url_.path_shorten();
      if (!slash) {
        url_.path_push_empty();
      }
    } else if (is_single_dot(segment)) {
      // A "." inside the path is dropped; at the end it leaves an empty segment, so "/a/." is
      // "/a/".
      if (!slash) {
        url_.path_push_empty();
      }
    } else if (url_.scheme_is_file() && url_.path_is_empty() && is_windows_drive_letter(segment)) {
      // Only the letter is passed, so "C|" and "C:" are stored alike.
      url_.path_push_drive_letter(segment[0]);
    } else {
      url_.path_push(segment);
    }
    // At the end of the input state_ is still Path, which tells run() to return.
    if (end == n_) {
      return Stop::Done;
    }
    p_ = end + 1;
    // After a separator the next segment follows; after '?' or '#' the query or fragment state
    // takes over.
    if (slash) {
      continue;
    }
    if (in_[end] == '?') {
      url_.begin_query();
      state_ = State::Query;
    } else {
      url_.begin_fragment();
      state_ = State::Fragment;
    }
    return Stop::Done;
  }
}

}  // namespace

std::expected<Stop, ParseError> basic_parse(std::string_view input, const Url* base,
                                            UrlBuilder& url, std::optional<State> state_override) {
  // prepared must outlive machine, whose view may point into prepared's storage.
  const PreparedInput prepared(input, !state_override.has_value());
  Machine machine(prepared.view(), base, url, state_override);
  return machine.run();
}

}  // namespace pexo::url::detail
