// The standard's "process a URLPatternInit": an init completed from its base URL and canonicalised.
#pragma once

#include <cstdint>
#include <expected>

#include "urlpattern/error.hpp"
#include "urlpattern/init.hpp"

namespace pexo::urlpattern {

// Pattern: components stay pattern text (inherited base URL parts escaped).
// Url: components are canonicalised as URL parts, to be matched.
enum class InitType : std::uint8_t { Pattern, Url };

// `defaults` supplies the starting value of each component (the standard's
// protocol ... hash arguments); its base_url is ignored.
[[nodiscard]] std::expected<Init, Error> process_init(const Init& init, InitType type,
                                                      const Init& defaults = {});

}  // namespace pexo::urlpattern
