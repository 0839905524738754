// UTF-8 well-formedness, and repair of ill-formed input the way a UTF-8 decoder would.
#pragma once

#include <string>
#include <string_view>

namespace pexo::url::detail {

// Whether `text` is well-formed UTF-8 (no surrogates, no overlong forms).
[[nodiscard]] bool is_valid_utf8(std::string_view text) noexcept;

// `text` with each maximal ill-formed subsequence replaced by U+FFFD, as the
// Encoding Standard's UTF-8 decoder does.
[[nodiscard]] std::string repair_utf8(std::string_view text);

}  // namespace pexo::url::detail
