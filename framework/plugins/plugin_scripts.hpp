// The plug-ins' page scripts, embedded from their .js files when the program is built.
#pragma once

#include <string_view>

namespace pexo::fw::plugins::scripts {

extern const std::string_view dialog_script;       // dialog.js: alert() and confirm()
extern const std::string_view shell_script;        // shell.js: "_blank" links to the shell
extern const std::string_view opener_script;       // opener.js: links the user opens elsewhere
extern const std::string_view drag_region_script;  // drag_region.js: drag regions of a window

}  // namespace pexo::fw::plugins::scripts
