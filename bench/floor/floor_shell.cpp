// The floor of the shell's benchmarks: the least a GTK + WebKitGTK program can
// do for the work the shell's commands do, measured beside the shell.
//
// A bare window with one webview loads the benchmark page. Three script
// message handlers with reply stand for the shell's bridge:
//   floor_call  answers null at once (a small command);
//   floor_read  reads the file given by --read, encodes it as Base64 and
//               answers the text as one string (a file read);
//   floor_save  takes the page's Base64 string, decodes it strictly and writes
//               the bytes to the file given by --save (a file save).
// Usage: bench_floor_shell --url URL --read FILE --save FILE [--sandbox]
// --sandbox runs the web process in WebKit's bubblewrap sandbox, as the shell
// does: not part of the floor, but it shows what the sandbox itself costs.
#include <fcntl.h>
#include <gtk/gtk.h>
#include <sys/stat.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "base64/base64.hpp"

namespace {

struct Options {
  std::string url;
  std::string read_path;
  std::string save_path;
  bool sandbox = false;
};

Options g_options;

// Owners of the few handles the handlers make.
struct FdClose {
  void operator()(const int* fd) const {
    if (*fd >= 0) ::close(*fd);
    delete fd;
  }
};
using Fd = std::unique_ptr<int, FdClose>;
Fd open_fd(const std::string& path, int flags) {
  return Fd(new int(::open(path.c_str(), flags | O_CLOEXEC, 0644)));
}

struct GFreeDeleter {
  void operator()(void* memory) const { g_free(memory); }
};
using GBuffer = std::unique_ptr<char, GFreeDeleter>;

struct BytesUnref {
  void operator()(GBytes* bytes) const { g_bytes_unref(bytes); }
};
using Bytes = std::unique_ptr<GBytes, BytesUnref>;

struct ObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
using Value = std::unique_ptr<JSCValue, ObjectUnref>;

void answer(WebKitScriptMessageReply* reply, JSCValue* value) {
  webkit_script_message_reply_return_value(reply, value);
}

gboolean on_call(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                 gpointer) {
  const Value null(jsc_value_new_null(jsc_value_get_context(message)));
  answer(reply, null.get());
  return TRUE;
}

gboolean on_read(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                 gpointer) {
  const Fd fd = open_fd(g_options.read_path, O_RDONLY);
  struct stat info {};
  if (*fd < 0 || ::fstat(*fd, &info) != 0) {
    webkit_script_message_reply_return_error_message(reply, g_strerror(errno));
    return TRUE;
  }
  const auto size = static_cast<std::size_t>(info.st_size);
  const GBuffer content(static_cast<char*>(g_malloc(size + 1)));
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = ::read(*fd, content.get() + done, size - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  const std::size_t text_size = pexo::base64::encoded_size(done);
  auto* text = static_cast<char*>(g_malloc(text_size + 1));
  pexo::base64::encode_into(std::span(reinterpret_cast<const std::uint8_t*>(content.get()), done),
                            text);
  const Bytes bytes(g_bytes_new_take(text, text_size));
  const Value value(jsc_value_new_string_from_bytes(jsc_value_get_context(message), bytes.get()));
  answer(reply, value.get());
  return TRUE;
}

gboolean on_save(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                 gpointer) {
  const Bytes bytes(jsc_value_to_string_as_bytes(message));
  gsize size = 0;
  const auto* text = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
  const std::string_view view(text == nullptr ? "" : text, size);
  const std::size_t room = pexo::base64::max_decoded_size(view.size());
  const GBuffer decoded(static_cast<char*>(g_malloc(room + 1)));
  auto written = pexo::base64::decode_into(
      view, std::span(reinterpret_cast<std::uint8_t*>(decoded.get()), room));
  if (!written) {
    webkit_script_message_reply_return_error_message(reply, written.error().message().c_str());
    return TRUE;
  }
  const Fd fd = open_fd(g_options.save_path, O_WRONLY | O_CREAT | O_TRUNC);
  std::size_t done = 0;
  while (*fd >= 0 && done < *written) {
    const ssize_t put = ::write(*fd, decoded.get() + done, *written - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) break;
    done += static_cast<std::size_t>(put);
  }
  if (*fd < 0 || done != *written) {
    webkit_script_message_reply_return_error_message(reply, g_strerror(errno));
    return TRUE;
  }
  const Value path(
      jsc_value_new_string(jsc_value_get_context(message), g_options.save_path.c_str()));
  answer(reply, path.get());
  return TRUE;
}

bool parse_options(int argc, char** argv) {
  for (int i = 1; i < argc; i += 2) {
    const std::string_view name = argv[i];
    if (name == "--sandbox") {
      g_options.sandbox = true;
      --i;
      continue;
    }
    if (i + 1 >= argc) return false;
    if (name == "--url") {
      g_options.url = argv[i + 1];
    } else if (name == "--read") {
      g_options.read_path = argv[i + 1];
    } else if (name == "--save") {
      g_options.save_path = argv[i + 1];
    } else {
      return false;
    }
  }
  return !g_options.url.empty();
}

void add_handler(WebKitUserContentManager* manager, const char* name, GCallback callback) {
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, name, nullptr);
  const std::string signal = std::string("script-message-with-reply-received::") + name;
  g_signal_connect(manager, signal.c_str(), callback, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  if (!parse_options(argc, argv)) {
    std::fprintf(stderr, "usage: %s --url URL [--read FILE] [--save FILE] [--sandbox]\n", argv[0]);
    return 2;
  }
  gtk_init(nullptr, nullptr);
  if (g_options.sandbox) {
    webkit_web_context_set_sandbox_enabled(webkit_web_context_get_default(), TRUE);
  }

  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  add_handler(manager, "floor_call", G_CALLBACK(&on_call));
  add_handler(manager, "floor_read", G_CALLBACK(&on_read));
  add_handler(manager, "floor_save", G_CALLBACK(&on_save));
  GtkWidget* view = webkit_web_view_new_with_user_content_manager(manager);
  g_object_unref(manager);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1440, 900);  // the shell's size
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(&gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), g_options.url.c_str());
  gtk_main();
  return 0;
}
