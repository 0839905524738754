#include "framework/plugins/opener_plugin.hpp"

#include <gio/gio.h>

#include <memory>
#include <string>

namespace pexo::fw::plugins {
namespace {

struct ErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};

}  // namespace

std::expected<void, Error> launch_default_for_url(std::string_view url) {
  // GIO reads a C string: an address with a NUL in it would be opened cut short.
  if (url.find('\0') != std::string_view::npos) {
    return std::unexpected(Error{"the address holds a NUL character"});
  }
  const std::string text(url);
  GError* raw = nullptr;
  const gboolean launched = g_app_info_launch_default_for_uri(text.c_str(), nullptr, &raw);
  const std::unique_ptr<GError, ErrorFree> error(raw);
  if (launched == FALSE) {
    return std::unexpected(Error{error ? std::string(error->message) : std::string("failed")});
  }
  return {};
}

}  // namespace pexo::fw::plugins
