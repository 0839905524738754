// A URL as the WHATWG URL Standard defines it: the basic URL parser, the
// serializer and the URL API's getters and setters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace pexo::url {

namespace detail {
class UrlBuilder;
}  // namespace detail

// Why parsing failed. The names are stable: start-up prints them.
enum class ParseError : std::uint8_t {
  EmptyHost,
  IdnaError,
  InvalidPort,
  InvalidIpv4Address,
  InvalidIpv6Address,
  InvalidDomainCharacter,
  RelativeUrlWithoutBase,
  RelativeUrlWithCannotBeABaseBase,
};

// "RelativeUrlWithoutBase" and so on.
[[nodiscard]] std::string_view error_name(ParseError error) noexcept;

class Url {
 public:
  // The basic URL parser with an optional base URL.
  [[nodiscard]] static std::expected<Url, ParseError> parse(std::string_view input,
                                                            const Url* base = nullptr);

  // The URL API's getters, each as the standard's serialisation of that part.
  [[nodiscard]] std::string_view href() const noexcept;
  [[nodiscard]] std::string origin() const;                  // "null" for opaque origins
  [[nodiscard]] std::string_view protocol() const noexcept;  // scheme followed by ":"
  [[nodiscard]] std::string_view username() const noexcept;
  [[nodiscard]] std::string_view password() const noexcept;
  [[nodiscard]] std::string_view host() const noexcept;  // hostname and ":port" if any
  [[nodiscard]] std::string_view hostname() const noexcept;
  [[nodiscard]] std::string_view port() const noexcept;
  [[nodiscard]] std::string_view pathname() const noexcept;
  [[nodiscard]] std::string_view search() const noexcept;  // "" or "?" followed by the query
  [[nodiscard]] std::string_view hash() const noexcept;    // "" or "#" followed by the fragment

  // The scheme without ":", and facts the URL Pattern standard needs.
  [[nodiscard]] std::string_view scheme() const noexcept;
  [[nodiscard]] bool is_special() const noexcept;
  [[nodiscard]] bool has_opaque_path() const noexcept;
  [[nodiscard]] bool has_host() const noexcept;
  [[nodiscard]] std::optional<std::uint16_t> port_number() const noexcept;

  // The URL API's setters. False when the value is rejected: the setter does
  // not apply (no host to give a username, an opaque path, a scheme switch
  // between special and not special) or the standard's parser fails on it.
  // As in the standard, a failure can leave a leading part applied: a host
  // setter's hostname stays when the port after it is out of range.
  // set_href fails as a whole.
  bool set_href(std::string_view value);
  bool set_protocol(std::string_view value);
  bool set_username(std::string_view value);
  bool set_password(std::string_view value);
  bool set_host(std::string_view value);
  bool set_hostname(std::string_view value);
  bool set_port(std::string_view value);
  void set_pathname(std::string_view value);
  void set_search(std::string_view value);
  void set_hash(std::string_view value);

  friend bool operator==(const Url& a, const Url& b) noexcept { return a.href() == b.href(); }

 private:
  friend class detail::UrlBuilder;
  Url() = default;

  [[nodiscard]] bool cannot_have_credentials_or_port() const noexcept;
  void strip_trailing_spaces_from_opaque_path();

  // The serialised URL and the offsets of its components within it:
  //   scheme ":" ["//" [username [":" password] "@"] host [":" port]] ["/."] path
  //   ["?" query] ["#" fragment]
  // "/." stands between a null host and a path that starts with "//".
  std::string href_;
  std::size_t scheme_end_ = 0;    // offset of ":" after the scheme
  std::size_t username_end_ = 0;  // end of the username (it starts after "://")
  std::size_t host_start_ = 0;    // after "@" when there are credentials
  std::size_t host_end_ = 0;      // ":" before the port, "/." or the path follow
  std::size_t pathname_start_ = 0;
  std::size_t search_start_ = 0;  // offset of "?", or of the hash / end when the query is null
  std::size_t hash_start_ = 0;    // offset of "#", or end when the fragment is null
  std::optional<std::uint16_t> port_;
  bool special_ = false;
  bool opaque_path_ = false;
  bool has_host_ = false;  // the host is non-null ("//" follows the scheme)
};

}  // namespace pexo::url
