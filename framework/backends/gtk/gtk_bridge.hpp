// The script bridge on a WebKit webview: page scripts at document start in the top frame, and
// the message handler with reply whose answers settle the page's calls.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/backends/gtk/gobject_ptr.hpp"
#include "framework/core/page_answer.hpp"

namespace pexo::fw::gtk {

class WebviewBridge {
 public:
  // Main thread, at most once per message; see PageMessage.
  using Answer = std::function<void(PageAnswer)>;
  using OnMessage = std::function<void(std::string text, Answer answer)>;

  // Adds `scripts` to `manager` (document start, top frame only) and registers
  // the handler window.webkit.messageHandlers.pexo on it. A message that is
  // not a string is dropped here; every other one goes to `on_message`.
  WebviewBridge(WebKitUserContentManager* manager, const std::vector<std::string>& scripts,
                OnMessage on_message);
  WebviewBridge(const WebviewBridge&) = delete;
  WebviewBridge& operator=(const WebviewBridge&) = delete;
  // Unregisters the handler and removes the scripts.
  ~WebviewBridge();

 private:
  static gboolean on_script_message(WebKitUserContentManager* manager, JSCValue* value,
                                    WebKitScriptMessageReply* reply, gpointer self);

  GObjectPtr<WebKitUserContentManager> manager_;
  std::vector<WebKitUserScript*> scripts_;  // one reference each
  OnMessage on_message_;
  SignalConnection message_handler_;
};

}  // namespace pexo::fw::gtk
