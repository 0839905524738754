/*
 * Loads the icon linked into the program at the fallback size, which stands in for a system
 * large-icon metric.
 */
#include "manifest/window_icon.hpp"

#include "manifest/icon_loader.hpp"

namespace pexo::manifest {

int system_large_icon_metric() noexcept {
  return static_cast<int>(fallback_icon_size);
}

std::optional<fw::Image> default_window_icon() {
  return load_icon(program_icon_bytes(), system_large_icon_metric());
}

}  // namespace pexo::manifest
