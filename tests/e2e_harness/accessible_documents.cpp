/*
 * Reads the web documents that a process exposes through AT-SPI. The constructor points this
 * process at the session bus and its accessibility bus, then starts the client library. of() lists
 * the desktop's applications and keeps those of the given pid. find_documents descends each kept
 * application to its web-document nodes, and collect_text gathers the text beneath each one. Each
 * reference or string the library hands back is owned by Ref or Text and released at the end of
 * its scope.
 */
#include "accessible_documents.hpp"

#include <atspi/atspi.h>
#include <gio/gio.h>
#include <stdlib.h>

#include <memory>

namespace pexo::e2e {
namespace {

// Owners of what the AT-SPI calls hand back.
struct GObjectRelease {
  // Releases the AtspiAccessible, AtspiText and AtspiDocument references that the getters return.
  void operator()(void* object) const { g_object_unref(object); }
};
template <typename T>
using Ref = std::unique_ptr<T, GObjectRelease>;

struct GFreeRelease {
  // Frees the strings returned by the text and document-attribute queries.
  void operator()(gchar* text) const { g_free(text); }
};
using Text = std::unique_ptr<gchar, GFreeRelease>;

// A GError slot that is cleared when it goes.
class ErrorSlot {
 public:
  ErrorSlot() = default;
  ErrorSlot(const ErrorSlot&) = delete;
  ErrorSlot& operator=(const ErrorSlot&) = delete;
  ~ErrorSlot() { g_clear_error(&error_); }
  // Clears any earlier error first, so one slot can serve a run of calls; GLib warns when an error
  // is set over one already set. The errors are only cleared and never read, so callers go by
  // return values.
  GError** out() {
    g_clear_error(&error_);
    return &error_;
  }

 private:
  GError* error_ = nullptr;
};

// Takes ownership of the string; null gives "".
std::string take(gchar* text) {
  const Text owned(text);
  return owned ? std::string(owned.get()) : std::string();
}

void collect_text(AtspiAccessible* node, int depth, std::string& out) {
  // Recursion stops 40 levels below the node it started from.
  if (depth > 40) return;
  ErrorSlot error;
  if (const Ref<AtspiText> text{atspi_accessible_get_text_iface(node)}) {
    const gint count = atspi_text_get_character_count(text.get(), error.out());
    std::string piece = take(atspi_text_get_text(text.get(), 0, count, error.out()));
    if (!piece.empty()) {
      // Empty pieces are skipped and the rest joined by single newlines, so the text has no blank
      // lines.
      if (!out.empty()) out += '\n';
      out += piece;
    }
  }
  const gint children = atspi_accessible_get_child_count(node, error.out());
  for (gint i = 0; i < children; ++i) {
    if (const Ref<AtspiAccessible> child{
            atspi_accessible_get_child_at_index(node, i, error.out())}) {
      collect_text(child.get(), depth + 1, out);
    }
  }
}

void find_documents(AtspiAccessible* node, int depth, std::vector<DocumentView>& found) {
  if (depth > 40) return;
  ErrorSlot error;
  // A web-document node ends the search along that branch; text below it goes into this view, and
  // documents nested inside are not listed separately.
  if (atspi_accessible_get_role(node, error.out()) == ATSPI_ROLE_DOCUMENT_WEB) {
    DocumentView view;
    if (const Ref<AtspiDocument> document{atspi_accessible_get_document_iface(node)}) {
      view.uri = take(atspi_document_get_document_attribute_value(
          document.get(), const_cast<gchar*>("URI"), error.out()));
      view.title = take(atspi_document_get_document_attribute_value(
          document.get(), const_cast<gchar*>("Title"), error.out()));
    }
    const gint children = atspi_accessible_get_child_count(node, error.out());
    for (gint i = 0; i < children; ++i) {
      if (const Ref<AtspiAccessible> child{
              atspi_accessible_get_child_at_index(node, i, error.out())}) {
        // Each child starts at depth 0, so the 40-level limit counts from the document's children.
        collect_text(child.get(), 0, view.text);
      }
    }
    found.push_back(std::move(view));
    return;
  }
  const gint children = atspi_accessible_get_child_count(node, error.out());
  for (gint i = 0; i < children; ++i) {
    if (const Ref<AtspiAccessible> child{
            atspi_accessible_get_child_at_index(node, i, error.out())}) {
      find_documents(child.get(), depth + 1, found);
    }
  }
}

// Asks the session bus for the accessibility bus (starting it if need be).
std::string accessibility_bus_address(const std::string& session_bus) {
  GError* error = nullptr;
  GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
      session_bus.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  // An unreachable session bus gives "", and the caller then leaves AT_SPI_BUS_ADDRESS unset.
  if (connection == nullptr) {
    g_clear_error(&error);
    return {};
  }
  std::string address;
  GVariant* reply = g_dbus_connection_call_sync(
      connection, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", nullptr,
      G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, &error);
  if (reply != nullptr) {
    const gchar* text = nullptr;
    // "&s" borrows the string from the reply, so it is copied into `address` before the reply is
    // released.
    g_variant_get(reply, "(&s)", &text);
    address = text;
    g_variant_unref(reply);
  }
  g_clear_error(&error);
  g_object_unref(connection);
  return address;
}

}  // namespace

AccessibleDocuments::AccessibleDocuments(const std::string& bus_address) {
  ::setenv("DBUS_SESSION_BUS_ADDRESS", bus_address.c_str(), 1);
  // Named outright, for this process and the programs it starts: otherwise
  // the client library takes the address that the display's root window
  // holds, which may be another session's or a finished test's.
  const std::string accessibility_bus = accessibility_bus_address(bus_address);
  // These setenv calls change the whole process's environment, not just this object's.
  if (!accessibility_bus.empty()) ::setenv("AT_SPI_BUS_ADDRESS", accessibility_bus.c_str(), 1);
  atspi_init();
  // A busy program answers late; none of these calls may hang a test.
  atspi_set_timeout(2000, 5000);
}

AccessibleDocuments::~AccessibleDocuments() {
  // Only the accessibility address is removed; DBUS_SESSION_BUS_ADDRESS stays set after the object
  // goes.
  atspi_exit();
  ::unsetenv("AT_SPI_BUS_ADDRESS");
}

std::vector<DocumentView> AccessibleDocuments::of(pid_t pid) const {
  std::vector<DocumentView> found;
  const Ref<AtspiAccessible> desktop{atspi_get_desktop(0)};
  if (!desktop) return found;
  ErrorSlot error;
  const gint apps = atspi_accessible_get_child_count(desktop.get(), error.out());
  for (gint i = 0; i < apps; ++i) {
    const Ref<AtspiAccessible> app{
        atspi_accessible_get_child_at_index(desktop.get(), i, error.out())};
    if (!app) continue;
    // Applications are matched by process id; every application of that process is searched.
    if (static_cast<pid_t>(atspi_accessible_get_process_id(app.get(), error.out())) != pid)
      continue;
    find_documents(app.get(), 0, found);
  }
  return found;
}

}  // namespace pexo::e2e
