// The URL Standard's basic URL parser: its state machine, run over a UrlBuilder.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>

#include "url/url.hpp"
#include "url/url_builder.hpp"

namespace pexo::url::detail {

// The parser's states, named as in the URL Standard.
enum class State : std::uint8_t {
  SchemeStart,
  Scheme,
  NoScheme,
  SpecialRelativeOrAuthority,
  PathOrAuthority,
  Relative,
  RelativeSlash,
  SpecialAuthoritySlashes,
  SpecialAuthorityIgnoreSlashes,
  Authority,
  Host,
  Hostname,
  Port,
  File,
  FileSlash,
  FileHost,
  PathStart,
  Path,
  OpaquePath,
  Query,
  Fragment,
};

// How a successful run ended. Rejected: a state override was given and the
// standard returns without changing the URL.
enum class Stop : std::uint8_t { Done, Rejected };

// Runs the basic URL parser on `input` with an optional `base`, writing into
// `url`. With `state_override` it behaves as the URL API's setters need:
// no trimming of leading and trailing C0 controls and spaces, and an early
// return where the standard returns. The caller calls url.finish() afterwards.
[[nodiscard]] std::expected<Stop, ParseError> basic_parse(std::string_view input, const Url* base,
                                                          UrlBuilder& url,
                                                          std::optional<State> state_override);

}  // namespace pexo::url::detail
