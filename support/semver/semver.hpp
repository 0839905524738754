// Semantic Versioning 2.0.0 version texts: strict parsing and formatting.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace pexo::semver {

// One dot-separated pre-release identifier: a number (digits only, no leading
// zero, fits in 64 bits) or an alphanumeric text (at least one non-digit).
struct Identifier {
  std::variant<std::uint64_t, std::string> value;

  [[nodiscard]] bool is_numeric() const { return value.index() == 0; }
  friend bool operator==(const Identifier&, const Identifier&) = default;
};

struct Version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<Identifier> pre;     // after "-", in order
  std::vector<std::string> build;  // after "+", in order; leading zeros allowed
  friend bool operator==(const Version&, const Version&) = default;
};

// The whole text must be a version: no "v" prefix, no white space, no leading
// zeros in numbers, no empty identifiers. The error describes the first fault.
[[nodiscard]] std::expected<Version, std::string> parse(std::string_view text);

[[nodiscard]] std::string to_string(const Version& version);
[[nodiscard]] std::string to_string(const Identifier& identifier);

}  // namespace pexo::semver
