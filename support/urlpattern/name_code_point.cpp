/*
 * Decides whether a code point may appear in a group name: "$" and "_" always may, then ICU's
 * ID_Start for the first position, or ZWNJ, ZWJ and ID_Continue after it.
 */
#include "urlpattern/name_code_point.hpp"

#include <unicode/uchar.h>

namespace pexo::urlpattern {

bool is_valid_name_code_point(char32_t code_point, bool first) noexcept {
  if (code_point == U'$' || code_point == U'_') return true;
  const auto c = static_cast<UChar32>(code_point);
  if (first) return u_hasBinaryProperty(c, UCHAR_ID_START) != 0;
  if (code_point == U'\u200C' || code_point == U'\u200D') return true;
  return u_hasBinaryProperty(c, UCHAR_ID_CONTINUE) != 0;
}

}  // namespace pexo::urlpattern
