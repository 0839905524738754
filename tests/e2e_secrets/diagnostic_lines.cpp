/*
 * Picks the "[pexo] " lines out of program output and checks a line against the known forms.
 */
#include "diagnostic_lines.hpp"

namespace pexo::e2e_secrets {

std::vector<std::string> diagnostic_lines(std::string_view output) {
  std::vector<std::string> lines;
  while (!output.empty()) {
    // A last line without a newline is still checked, then the loop stops.
    const std::size_t end = output.find('\n');
    const std::string_view line = output.substr(0, end);
    if (line.find("[pexo] ") != std::string_view::npos) lines.emplace_back(line);
    if (end == std::string_view::npos) break;
    output.remove_prefix(end + 1);
  }
  return lines;
}

bool has_diagnostic_form(std::string_view line) {
  for (const LineForm& form : diagnostic_line_forms) {
    // A value form needs at least one character after its head, so the bare head alone is
    // rejected.
    if (form.takes_value ? line.starts_with(form.head) && line.size() > form.head.size()
                         : line == form.head) {
      return true;
    }
  }
  return false;
}

}  // namespace pexo::e2e_secrets
