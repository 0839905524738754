// The encoding callbacks: fixed pattern text canonicalised as the URL parser would, per component.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "urlpattern/error.hpp"

namespace pexo::urlpattern {

[[nodiscard]] std::expected<std::string, Error> canonicalize_protocol(std::string_view value);
[[nodiscard]] std::expected<std::string, Error> canonicalize_username(std::string_view value);
[[nodiscard]] std::expected<std::string, Error> canonicalize_password(std::string_view value);
[[nodiscard]] std::expected<std::string, Error> canonicalize_hostname(std::string_view value);
[[nodiscard]] std::expected<std::string, Error> canonicalize_ipv6_hostname(std::string_view value);
// Without a protocol the port is read as for https (the standard's dummy URL).
[[nodiscard]] std::expected<std::string, Error> canonicalize_port(
    std::string_view port_value, std::optional<std::string_view> protocol_value = {});
[[nodiscard]] std::expected<std::string, Error> canonicalize_pathname(std::string_view value);
[[nodiscard]] std::expected<std::string, Error> canonicalize_opaque_pathname(
    std::string_view value);
[[nodiscard]] std::expected<std::string, Error> canonicalize_search(std::string_view value);
[[nodiscard]] std::expected<std::string, Error> canonicalize_hash(std::string_view value);

// The callbacks in the shape the pattern parser takes.
[[nodiscard]] std::expected<std::string, Error> canonicalize_port_without_protocol(
    std::string_view value);

// "ftp", "file", "http", "https", "ws", "wss".
[[nodiscard]] bool is_special_scheme(std::string_view scheme) noexcept;
// The scheme's default port ("80" for "http"), or none.
[[nodiscard]] std::optional<std::string_view> default_port(std::string_view scheme) noexcept;

}  // namespace pexo::urlpattern
