// The "[pexo] " lines a program run may write, and a check of its standard error against them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pexo::e2e_secrets {

// One form of diagnostic line: a fixed text, or a fixed head and a value after it.
struct LineForm {
  std::string_view head;
  bool takes_value;
};

// Every form the commands write; nothing else starts with "[pexo] ".
inline constexpr LineForm diagnostic_line_forms[] = {
    {"[pexo] open_external requested: ", true}, {"[pexo] open_external ok", false},
    {"[pexo] open_external failed: ", true},    {"[pexo] read_local_file: ", true},
    {"[pexo] save_local_file: ", true},         {"[pexo] open_local_file: ", true},
};

// The lines of `output` that hold "[pexo] " anywhere, in order.
[[nodiscard]] std::vector<std::string> diagnostic_lines(std::string_view output);

// Whether `line` has one of the forms above.
[[nodiscard]] bool has_diagnostic_form(std::string_view line);

}  // namespace pexo::e2e_secrets
