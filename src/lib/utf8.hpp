// Whether a byte string is well-formed UTF-8 (RFC 3629: no overlong forms, no surrogates).
#pragma once

#include <string_view>

namespace pexo::shell {

[[nodiscard]] bool is_valid_utf8(std::string_view bytes) noexcept;

}  // namespace pexo::shell
