// The program's platform backend on Linux (GTK + WebKitGTK), behind the GTK-free interface.
#pragma once

#include <expected>
#include <memory>

#include "framework/backends/backend.hpp"
#include "framework/core/error.hpp"

namespace pexo::fw::gtk {

// Starts GTK on the calling thread, which becomes the main thread; fails when
// no display can be opened.
[[nodiscard]] std::expected<std::unique_ptr<Backend>, Error> make_backend();

}  // namespace pexo::fw::gtk
