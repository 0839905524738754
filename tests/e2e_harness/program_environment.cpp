#include "program_environment.hpp"

#include <cstdlib>

namespace pexo::e2e {

std::map<std::string, std::string> program_environment(const std::filesystem::path& root,
                                                       const std::string& session_bus) {
  std::map<std::string, std::string> env = {
      {"HOME", (root / "home").string()},
      {"XDG_CONFIG_HOME", (root / "config").string()},
      {"XDG_DATA_HOME", (root / "data").string()},
      {"XDG_CACHE_HOME", (root / "cache").string()},
      {"XDG_RUNTIME_DIR", (root / "runtime").string()},
  };
  for (const char* name :
       {"DISPLAY", "PATH", "LANG", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* value = std::getenv(name)) env[name] = value;
  }
  if (!session_bus.empty()) env["DBUS_SESSION_BUS_ADDRESS"] = session_bus;
  // The toolkit would otherwise look for an accessibility bus, and on a shared
  // display it may find one that a finished test left behind.
  if (const char* accessibility_bus = std::getenv("AT_SPI_BUS_ADDRESS")) {
    env["AT_SPI_BUS_ADDRESS"] = accessibility_bus;
  } else {
    env["NO_AT_BRIDGE"] = "1";
  }
  return env;
}

}  // namespace pexo::e2e
