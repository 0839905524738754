// The default window icon: the manifest's RGBA image as a pixbuf GTK can show.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "framework/backends/gtk/gobject_ptr.hpp"
#include "framework/core/app_manifest.hpp"

namespace pexo::fw::gtk {

// A pixbuf holding a copy of the image's pixels; none for an empty image, one
// whose pixel bytes do not match its size, or one too large for GDK.
[[nodiscard]] GObjectPtr<GdkPixbuf> pixbuf_from_image(const Image& image);

}  // namespace pexo::fw::gtk
