// The main window's title for the text the page asks for.
#pragma once

#include <string>
#include <string_view>

namespace pexo::commands {

inline constexpr std::string_view product_title = "Pexo Ravude";

// The text trimmed of Unicode White_Space at both ends, then followed by
// " — Pexo Ravude" (U+2014 between spaces); "Pexo Ravude" alone when nothing
// is left. Ill-formed UTF-8 counts as text, not space.
[[nodiscard]] std::string window_title_for(std::string_view requested);

// Whether the code point has the Unicode White_Space property.
[[nodiscard]] bool is_white_space(char32_t code_point) noexcept;

}  // namespace pexo::commands
