// Which code points may form a group name such as ":id": ECMAScript identifier characters.
#pragma once

namespace pexo::urlpattern {

// IdentifierStart when `first`, else IdentifierPart (ECMAScript, Unicode ID_Start
// and ID_Continue, plus "$", "_" and, after the first, ZWNJ and ZWJ).
[[nodiscard]] bool is_valid_name_code_point(char32_t code_point, bool first) noexcept;

}  // namespace pexo::urlpattern
