// The URL Standard's percent-encode sets, UTF-8 percent-encoding and percent-decoding.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pexo::url {

// Each set is named after the URL Standard's; every set holds the C0 controls
// and every byte above 0x7E, so UTF-8 input is encoded byte by byte.
enum class EncodeSet : std::uint8_t {
  C0Control,
  Fragment,
  Query,
  SpecialQuery,
  Path,
  Userinfo,
  Component,
};

// Whether `byte` is in `set`.
[[nodiscard]] bool in_encode_set(unsigned char byte, EncodeSet set) noexcept;

// Appends `input` to `out`, each byte of `set` written as "%XX" (upper-case hex).
void percent_encode(std::string_view input, EncodeSet set, std::string& out);

// Appends `input` to `out` with every "%XX" (hex digits of either case) turned
// into its byte; a "%" not followed by two hex digits stays as it is.
void percent_decode(std::string_view input, std::string& out);

}  // namespace pexo::url
