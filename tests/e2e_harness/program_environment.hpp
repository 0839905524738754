// The environment a program under test starts with: folders of its own, the
// display, and what the sanitizers read; nothing else of the test's.
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace pexo::e2e {

// HOME and the XDG folders below `root`, DISPLAY, PATH, LANG and the sanitizer
// options of the test's own environment, and the session bus at `session_bus`
// ("" for none). The accessibility bridge stays off unless this test reads
// accessibility trees (AccessibleDocuments), whose bus the program then joins.
[[nodiscard]] std::map<std::string, std::string> program_environment(
    const std::filesystem::path& root, const std::string& session_bus);

}  // namespace pexo::e2e
