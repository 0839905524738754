/*
 * Maps a modifier to the character written after a part in pattern strings and regular
 * expressions; None yields the empty string.
 */
#include "urlpattern/part.hpp"

namespace pexo::urlpattern {

std::string_view modifier_string(Modifier modifier) noexcept {
  switch (modifier) {
    case Modifier::ZeroOrMore:
      return "*";
    case Modifier::Optional:
      return "?";
    case Modifier::OneOrMore:
      return "+";
    case Modifier::None:
      break;
  }
  return "";
}

}  // namespace pexo::urlpattern
