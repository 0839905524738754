/*
 * Parses semantic version text of the form MAJOR.MINOR.PATCH, optionally followed by "-"
 * pre-release identifiers and "+" build metadata, into a Version, or returns an error message
 * naming the offending offset. Parser walks a single cursor, pos_, over a borrowed view. Each
 * helper either advances the cursor or returns an error string, which run passes straight up. The
 * to_string overloads render a Version back into the same syntax.
 */
#include "semver/semver.hpp"

#include <limits>
#include <utility>

namespace pexo::semver {
namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

bool is_identifier_char(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// Printable ASCII other than space is quoted; anything else, space included, is shown as hex, e.g.
// a tab gives "byte 0x09".
std::string describe(char c) {
  const auto byte = static_cast<unsigned char>(c);
  if (byte > 0x20 && byte < 0x7f) return std::string("'") + c + "'";
  static constexpr char kHex[] = "0123456789abcdef";
  return std::string("byte 0x") + kHex[byte >> 4] + kHex[byte & 0xf];
}

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  std::expected<Version, std::string> run() {
    if (text_.empty()) return std::unexpected("empty string, expected a semantic version");
    Version version;
    auto major = number("major version number");
    if (!major) return std::unexpected(major.error());
    version.major = *major;
    if (auto dot = expect_dot("major version number", "minor version number"); !dot) {
      return std::unexpected(dot.error());
    }
    auto minor = number("minor version number");
    if (!minor) return std::unexpected(minor.error());
    version.minor = *minor;
    if (auto dot = expect_dot("minor version number", "patch version number"); !dot) {
      return std::unexpected(dot.error());
    }
    auto patch = number("patch version number");
    if (!patch) return std::unexpected(patch.error());
    version.patch = *patch;

    // Every peek is preceded by an at_end check, because peek does not check bounds.
    if (at_end()) return version;
    if (peek() == '-') {
      ++pos_;
      auto pre = identifiers("pre-release identifier", true);
      if (!pre) return std::unexpected(pre.error());
      for (auto& [end, text] : *pre) {
        Identifier id;
        // Only all-digit pre-release identifiers become numbers and face the leading-zero rule.
        // For example, "alpha.01" in "1.0.0-alpha.01" fails at offset 12, while "0a" stays text.
        if (text.find_first_not_of("0123456789") == std::string::npos) {
          auto value = to_number(text, "numeric pre-release identifier", end);
          if (!value) return std::unexpected(value.error());
          id.value = *value;
        } else {
          id.value = std::move(text);
        }
        version.pre.push_back(std::move(id));
      }
    }
    if (at_end()) return version;
    if (peek() == '+') {
      ++pos_;
      auto build = identifiers("build metadata", false);
      if (!build) return std::unexpected(build.error());
      // Build identifiers stay text, so leading zeros are allowed there.
      for (auto& [end, text] : *build) version.build.push_back(std::move(text));
    }
    if (at_end()) return version;
    // For example, "1.0.0 " gives "unexpected character byte 0x20 at offset 5 after the version".
    return unexpected_char("after the version");
  }

 private:
  bool at_end() const { return pos_ == text_.size(); }
  // Callers must ensure pos_ is before the end.
  char peek() const { return text_[pos_]; }

  std::unexpected<std::string> unexpected_char(std::string_view where) const {
    return std::unexpected("unexpected character " + describe(peek()) + " at offset " +
                           std::to_string(pos_) + " " + std::string(where));
  }

  std::unexpected<std::string> end_while(std::string_view what) const {
    return std::unexpected("unexpected end of input while parsing " + std::string(what));
  }

  // Digits only, no leading zero; `end` is the offset just past the digits.
  static std::expected<std::uint64_t, std::string> to_number(std::string_view digits,
                                                             std::string_view what,
                                                             std::size_t end) {
    // A lone "0" is accepted; "00" is rejected, and the error reports the offset where the digits
    // start.
    if (digits.size() > 1 && digits.front() == '0') {
      return std::unexpected("invalid leading zero in " + std::string(what) + " at offset " +
                             std::to_string(end - digits.size()));
    }
    std::uint64_t value = 0;
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    for (const char c : digits) {
      const auto digit = static_cast<std::uint64_t>(c - '0');
      // This test is equivalent to value * 10 + digit exceeding the maximum, checked without
      // overflowing. With value 1844674407370955161, digit 5 still fits (giving the maximum), but
      // digit 6 fails.
      if (value > (kMax - digit) / 10) {
        return std::unexpected("value of " + std::string(what) + " exceeds the 64-bit range");
      }
      value = value * 10 + digit;
    }
    return value;
  }

  std::expected<std::uint64_t, std::string> number(std::string_view what) {
    if (at_end()) return end_while(what);
    if (!is_digit(peek())) return unexpected_char("while parsing " + std::string(what));
    const std::size_t start = pos_;
    while (!at_end() && is_digit(peek())) ++pos_;
    return to_number(text_.substr(start, pos_ - start), what, pos_);
  }

  std::expected<void, std::string> expect_dot(std::string_view after, std::string_view next) {
    // Running out here means the next component is missing, e.g. "1" reports that input ended
    // while parsing the minor version number.
    if (at_end()) return end_while(next);
    if (peek() != '.') return unexpected_char("after " + std::string(after));
    ++pos_;
    return {};
  }

  // Dot-separated identifiers up to "+" (when `stop_at_plus`) or the end, each
  // with the offset just past it.
  std::expected<std::vector<std::pair<std::size_t, std::string>>, std::string> identifiers(
      std::string_view what, bool stop_at_plus) {
    std::vector<std::pair<std::size_t, std::string>> out;
    while (true) {
      const std::size_t start = pos_;
      while (!at_end() && is_identifier_char(peek())) ++pos_;
      // A segment with no characters is either stopped by an invalid character or is truly empty.
      // For example, "1.0.0-a..b" reports an empty segment at offset 8, and "1.0.0-" one at offset
      // 6.
      if (pos_ == start) {
        if (!at_end() && peek() != '.' && !(stop_at_plus && peek() == '+')) {
          return unexpected_char("in " + std::string(what));
        }
        return std::unexpected("empty identifier segment in " + std::string(what) + " at offset " +
                               std::to_string(pos_));
      }
      out.emplace_back(pos_, text_.substr(start, pos_ - start));
      if (at_end()) return out;
      if (peek() == '.') {
        ++pos_;
        continue;
      }
      // The cursor stays on the "+" so that run can detect it and parse build metadata.
      if (stop_at_plus && peek() == '+') return out;
      return unexpected_char("in " + std::string(what));
    }
  }

  // A borrowed view, so the text must outlive the Parser; parse keeps it inside a single call.
  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

std::expected<Version, std::string> parse(std::string_view text) {
  return Parser(text).run();
}

std::string to_string(const Identifier& identifier) {
  if (const auto* number = std::get_if<std::uint64_t>(&identifier.value)) {
    return std::to_string(*number);
  }
  return std::get<std::string>(identifier.value);
}

// Numeric fields and identifiers are printed without leading zeros, and pre-release and build
// lists get their "-" or "+" only when non-empty.
std::string to_string(const Version& version) {
  std::string out = std::to_string(version.major) + "." + std::to_string(version.minor) + "." +
                    std::to_string(version.patch);
  for (std::size_t i = 0; i < version.pre.size(); ++i) {
    out += i == 0 ? "-" : ".";
    out += to_string(version.pre[i]);
  }
  for (std::size_t i = 0; i < version.build.size(); ++i) {
    out += i == 0 ? "+" : ".";
    out += version.build[i];
  }
  return out;
}

}  // namespace pexo::semver
