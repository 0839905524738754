/*
 * Answers the local scheme's requests on a WebKit web context from a LocalServer function.
 * register_local_scheme gives the context a heap copy of the server, and each request reaches
 * handle, which splits the address, checks the host and asks the server for the path. respond
 * wraps the body in a memory stream for a WebKitURISchemeResponse, and anything not served is
 * answered 404 with an empty body.
 */
#include "framework/backends/gtk/local_scheme.hpp"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/backends/gtk/gobject_ptr.hpp"
#include "framework/backends/gtk/local_address.hpp"

namespace pexo::fw::gtk {
namespace {

void respond(WebKitURISchemeRequest* request, guint status, const char* reason,
             const std::string& content_type, std::vector<std::uint8_t> body) {
  // The stream reads the body in place; the bytes own it until WebKit is done.
  using Body = std::vector<std::uint8_t>;
  // The vector moves to the heap, so its data stays at one address until GBytes calls the free
  // function, which deletes it.
  auto held = std::make_unique<Body>(std::move(body));
  // Length and data are read before release() hands the vector over to the GBytes.
  const auto length = static_cast<gint64>(held->size());
  const void* data = held->data();
  const gsize size = held->size();
  const GBytesPtr bytes(g_bytes_new_with_free_func(
      data, size, [](gpointer owned) { delete static_cast<Body*>(owned); }, held.release()));
  // The stream holds its own reference to the bytes, so the local one may go at the end of this
  // function.
  auto stream = GObjectPtr<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes.get()));

  auto response = GObjectPtr<WebKitURISchemeResponse>::adopt(
      webkit_uri_scheme_response_new(stream.get(), length));
  webkit_uri_scheme_response_set_status(response.get(), status, reason);
  webkit_uri_scheme_response_set_content_type(response.get(), content_type.c_str());
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void not_found(WebKitURISchemeRequest* request) {
  // An empty body with a 404 status and "text/plain" as its type.
  respond(request, 404, "Not Found", "text/plain", {});
}

void handle(WebKitURISchemeRequest* request, gpointer data) {
  const auto& server = *static_cast<const LocalServer*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  // A null URI is treated as empty, which split_local_address rejects as too short.
  const auto address = split_local_address(uri != nullptr ? uri : "", local_scheme);
  // A different host of the scheme, an unparsable address or an empty server all give 404.
  if (!address || address->authority != local_host || !server) {
    not_found(request);
    return;
  }
  // The path is still percent-encoded and has no query or fragment.
  std::optional<AssetResponse> asset = server(address->path);
  if (!asset) {
    not_found(request);
    return;
  }
  respond(request, 200, "OK", asset->content_type, std::move(asset->body));
}

}  // namespace

void register_local_scheme(WebKitWebContext* context, LocalServer server) {
  const std::string scheme(local_scheme);
  // The context owns the server from here and destroys it with itself.
  auto held = std::make_unique<LocalServer>(std::move(server));
  // The context deletes the server with the lambda when it is done with the scheme.
  webkit_web_context_register_uri_scheme(
      context, scheme.c_str(), &handle, held.release(),
      [](gpointer data) { delete static_cast<LocalServer*>(data); });
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace pexo::fw::gtk
