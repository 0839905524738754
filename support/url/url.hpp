// A URL as the WHATWG URL Standard defines it: the basic URL parser, the
// serializer and the URL API's getters and setters.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace pexo::url {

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
  [[nodiscard]] std::string origin() const;            // "null" for opaque origins
  [[nodiscard]] std::string_view protocol() const noexcept;  // scheme followed by ":"
  [[nodiscard]] std::string_view username() const noexcept;
  [[nodiscard]] std::string_view password() const noexcept;
  [[nodiscard]] std::string_view host() const noexcept;      // hostname and ":port" if any
  [[nodiscard]] std::string_view hostname() const noexcept;
  [[nodiscard]] std::string_view port() const noexcept;
  [[nodiscard]] std::string_view pathname() const noexcept;
  [[nodiscard]] std::string_view search() const noexcept;    // "" or "?" followed by the query
  [[nodiscard]] std::string_view hash() const noexcept;      // "" or "#" followed by the fragment

  // The scheme without ":", and facts the URL Pattern standard needs.
  [[nodiscard]] std::string_view scheme() const noexcept;
  [[nodiscard]] bool is_special() const noexcept;
  [[nodiscard]] bool has_opaque_path() const noexcept;
  [[nodiscard]] bool has_host() const noexcept;
  [[nodiscard]] std::optional<std::uint16_t> port_number() const noexcept;

  // The URL API's setters: false when the standard leaves the URL unchanged
  // because the value was rejected (set_href fails as a whole).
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
  // Representation is the implementation's: see url.cpp.
  struct Parts;
  Url() = default;
  // The serialised URL and the offsets of its components within it.
  std::string href_;
  std::uint32_t scheme_end_ = 0;     // offset of ":" after the scheme
  std::uint32_t username_end_ = 0;
  std::uint32_t host_start_ = 0;
  std::uint32_t host_end_ = 0;
  std::uint32_t port_start_ = 0;     // offset of ":" before the port, or host_end_
  std::uint32_t pathname_start_ = 0;
  std::uint32_t search_start_ = 0;   // offset of "?" or of the hash / end
  std::uint32_t hash_start_ = 0;     // offset of "#" or end
  std::optional<std::uint16_t> port_;
  bool special_ = false;
  bool opaque_path_ = false;
  bool has_host_ = false;
};

}  // namespace pexo::url
