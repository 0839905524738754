// IPv6 hosts: the URL Standard's IPv6 parser and serializer.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pexo::url::detail {

using Ipv6Address = std::array<std::uint16_t, 8>;

// The text between "[" and "]": hex pieces, "::" compression, an embedded
// dotted IPv4 address at the end. nullopt for failure.
[[nodiscard]] std::optional<Ipv6Address> parse_ipv6(std::string_view input) noexcept;

// Lower-case hex pieces with the first longest run of two or more zero pieces
// written as "::"; no brackets.
void serialize_ipv6(const Ipv6Address& address, std::string& out);

}  // namespace pexo::url::detail
