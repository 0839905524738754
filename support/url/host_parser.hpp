// The URL Standard's host parser: domains (through IDNA), IPv4, IPv6 and opaque hosts.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "url/url.hpp"

namespace pexo::url::detail {

// Parses `input` as the host of a special URL (`opaque` false) or of a
// non-special one (`opaque` true) and appends its serialisation to `out`.
// On failure `out` is left as it was.
[[nodiscard]] std::expected<void, ParseError> parse_host(std::string_view input, bool opaque,
                                                         std::string& out);

}  // namespace pexo::url::detail
