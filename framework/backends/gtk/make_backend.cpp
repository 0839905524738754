/*
 * Creates the GTK backend and returns it as the generic Backend, passing any creation error
 * through unchanged.
 */
#include "framework/backends/gtk/make_backend.hpp"

#include "framework/backends/gtk/gtk_backend.hpp"

namespace pexo::fw::gtk {

std::expected<std::unique_ptr<Backend>, Error> make_backend() {
  auto backend = GtkBackend::create();
  if (!backend) return std::unexpected(backend.error());
  return std::unique_ptr<Backend>(std::move(*backend));
}

}  // namespace pexo::fw::gtk
