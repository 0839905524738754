#include "framework/backends/gtk/gtk_bridge.hpp"

#include <memory>
#include <string_view>
#include <utility>

#include "framework/bridge/page_script.hpp"

namespace pexo::fw::gtk {
namespace {

const std::string handler_name(bridge::message_handler_name);

// WebKit takes error texts as C strings in UTF-8.
std::string error_text(std::string_view text) {
  // The engine takes the text as a C string: a NUL would cut it short.
  std::string without_nul;
  without_nul.reserve(text.size());
  for (const char c : text) {
    if (c == '\0') {
      without_nul += "\uFFFD";
    } else {
      without_nul += c;
    }
  }
  const GCharPtr valid(
      g_utf8_make_valid(without_nul.data(), static_cast<gssize>(without_nul.size())));
  return std::string(valid.get());
}

// One message's reply, held until it is answered. Released on the main
// thread even when the last owner is a worker whose answer could not be
// posted: WebKit's objects are not to be touched elsewhere.
class PendingReply {
 public:
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)),
        context_(JSC_CONTEXT(g_object_ref(context))) {}
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;
  ~PendingReply() { release(); }

  // Main thread.
  void send(PageAnswer answer) {
    if (reply_ == nullptr) return;
    if (answer.kind == PageAnswer::Kind::reject) {
      webkit_script_message_reply_return_error_message(reply_, error_text(answer.text).c_str());
    } else {
      // The value is built from its JSON text in one pass; a 70 MB Base64
      // member becomes one string, with no JSON parsing in the page.
      // Most answers are null: no parser for those.
      JSCValue* value = answer.text == "null"
                            ? jsc_value_new_null(context_)
                            : jsc_value_new_from_json(context_, answer.text.c_str());
      if (value == nullptr || jsc_context_get_exception(context_) != nullptr) {
        jsc_context_clear_exception(context_);
        webkit_script_message_reply_return_error_message(reply_, "the reply is not valid JSON");
      } else {
        webkit_script_message_reply_return_value(reply_, value);
      }
      if (value != nullptr) g_object_unref(value);
    }
    release();
  }

 private:
  struct Held {
    WebKitScriptMessageReply* reply;
    JSCContext* context;
  };

  void release() {
    if (reply_ == nullptr) return;
    auto* held = new Held{std::exchange(reply_, nullptr), std::exchange(context_, nullptr)};
    // Runs at once on the main thread, else from its loop.
    g_main_context_invoke(
        nullptr,
        [](gpointer data) -> gboolean {
          const std::unique_ptr<Held> owned(static_cast<Held*>(data));
          // An unanswered reply settles the raw postMessage promise with undefined.
          webkit_script_message_reply_unref(owned->reply);
          g_object_unref(owned->context);
          return G_SOURCE_REMOVE;
        },
        held);
  }

  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
};

}  // namespace

WebviewBridge::WebviewBridge(WebKitUserContentManager* manager,
                             const std::vector<std::string>& scripts, OnMessage on_message)
    : manager_(GObjectPtr<WebKitUserContentManager>::share(manager)),
      on_message_(std::move(on_message)) {
  for (const auto& source : scripts) {
    WebKitUserScript* script =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    scripts_.push_back(script);
  }
  webkit_user_content_manager_register_script_message_handler_with_reply(
      manager, handler_name.c_str(), nullptr);
  const std::string signal = "script-message-with-reply-received::" + handler_name;
  message_handler_ = connect_signal(manager, signal.c_str(), G_CALLBACK(&on_script_message), this);
}

WebviewBridge::~WebviewBridge() {
  message_handler_.disconnect();
  webkit_user_content_manager_unregister_script_message_handler(manager_.get(),
                                                                handler_name.c_str());
  for (WebKitUserScript* script : scripts_) {
    webkit_user_content_manager_remove_script(manager_.get(), script);
    webkit_user_script_unref(script);
  }
}

gboolean WebviewBridge::on_script_message(WebKitUserContentManager* /*manager*/, JSCValue* value,
                                          WebKitScriptMessageReply* reply, gpointer self) {
  auto* bridge = static_cast<WebviewBridge*>(self);
  // The page script posts text only: anything else is no call of ours, and
  // returning without an answer drops it.
  if (!jsc_value_is_string(value)) return TRUE;
  GBytesPtr bytes(jsc_value_to_string_as_bytes(value));
  if (!bytes) return TRUE;
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
  std::string text(data == nullptr ? "" : std::string_view(data, size));
  bytes.reset();
  auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(value));
  if (bridge->on_message_) {
    bridge->on_message_(std::move(text),
                        [pending](PageAnswer answer) { pending->send(std::move(answer)); });
  }
  return TRUE;
}

}  // namespace pexo::fw::gtk
