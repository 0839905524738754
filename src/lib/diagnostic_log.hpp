// The "[pexo] " lines on standard error, with the page's text in them kept to one line.
#pragma once

#include <string>
#include <string_view>

namespace pexo::shell {

// The text with every character that could break or restyle a log line
// written as an escape: "\n", "\r", "\t", and "\u{1b}" for the other C0
// controls, DEL, the C1 controls (U+0085 included), U+2028 and U+2029.
// Ill-formed UTF-8 becomes U+FFFD. Everything else stays as it was, so a
// path or address from the page cannot start a line of its own.
[[nodiscard]] std::string escape_log_text(std::string_view text);

// Writes one diagnostic line (escaped as above) and its newline to standard
// error; nothing fails when there is no standard error.
void log_diagnostic(std::string_view line);

}  // namespace pexo::shell
