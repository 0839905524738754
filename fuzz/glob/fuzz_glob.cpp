// Compiles the input up to its first line break as a pattern of both flavours
// and matches the rest against it; nothing may crash or hang.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "glob/glob.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = input.find('\n');
  const std::string_view pattern_text = input.substr(0, cut);
  const std::string_view candidate =
      cut == std::string_view::npos ? std::string_view() : input.substr(cut + 1);
  for (const auto flavor : {pexo::glob::Flavor::label, pexo::glob::Flavor::path}) {
    const auto pattern = pexo::glob::Pattern::compile(pattern_text, flavor);
    if (!pattern) {
      if (pattern.error().empty()) std::abort();
      continue;
    }
    if (pattern->text() != pattern_text) std::abort();
    (void)pattern->matches(candidate);
    // A pattern without wildcards or classes matches its own text.
    if (pattern_text.find_first_of("*?[") == std::string_view::npos &&
        !pattern->matches(pattern_text)) {
      std::abort();
    }
  }
  return 0;
}
