// IPv4 hosts: the URL Standard's "ends in a number" test, IPv4 parser and serializer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pexo::url::detail {

// Whether the last label of an ASCII domain is a number, which makes the
// whole host an IPv4 address (or a failure).
[[nodiscard]] bool ends_in_a_number(std::string_view domain) noexcept;

// One to four parts in decimal, octal ("0" prefix) or hex ("0x"), the last
// part filling the remaining bytes. nullopt for failure.
[[nodiscard]] std::optional<std::uint32_t> parse_ipv4(std::string_view input) noexcept;

// Dotted decimal.
void serialize_ipv4(std::uint32_t address, std::string& out);

}  // namespace pexo::url::detail
