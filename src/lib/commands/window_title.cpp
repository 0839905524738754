#include "src/lib/commands/window_title.hpp"

#include "src/lib/commands/utf8_decode.hpp"

namespace pexo::commands {

bool is_white_space(char32_t c) noexcept {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::string window_title_for(std::string_view requested) {
  // One pass: where the first code point that is not space starts and where
  // the last one ends.
  std::size_t begin = requested.size();
  std::size_t end = 0;
  for (std::size_t i = 0; i < requested.size();) {
    const Utf8Step step = decode_utf8_step(requested, i);
    if (!step.valid || !is_white_space(step.code_point)) {
      if (begin == requested.size()) begin = i;
      end = i + step.length;
    }
    i += step.length;
  }
  if (begin >= end) return std::string(product_title);
  std::string title(requested.substr(begin, end - begin));
  title += " \u2014 ";
  title += product_title;
  return title;
}

}  // namespace pexo::commands
