// The "[pexo] " lines the commands write to standard error.
#pragma once

#include <functional>
#include <string_view>

namespace pexo::commands {

// Receives one diagnostic line, without its newline.
using LineSink = std::function<void(std::string_view line)>;

// Writes the line and a newline to standard error in one write where it can.
// A missing or failing standard error is ignored: the lines are only a help.
void write_diagnostic_line(std::string_view line);

}  // namespace pexo::commands
