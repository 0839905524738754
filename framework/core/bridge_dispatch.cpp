// The script bridge's steps for one message of a page: key, document, origin,
// permission tables, then the program's dispatcher or a plug-in.
#include <utility>
#include <variant>

#include "framework/acl/call_resolver.hpp"
#include "framework/bridge/bridge_message.hpp"
#include "framework/core/app_core.hpp"
#include "framework/core/webview_window.hpp"

namespace pexo::fw::detail {
namespace {

template <typename... Handlers>
struct Overloaded : Handlers... {
  using Handlers::operator()...;
};

std::string not_found(std::string_view command) {
  return "Command " + std::string(command) + " not found";
}

}  // namespace

void AppCore::on_page_message(PageMessage message) {
  bridge::Message decoded = bridge::decode_message(message.text, bridge_key);
  // The text may be 70 MB; what is needed of it has been copied out.
  std::string().swap(message.text);
  std::visit(Overloaded{
                 // No key, or a wrong one: nothing is answered.
                 [](bridge::Dropped&) {},
                 [&](bridge::Malformed& malformed) {
                   message.answer(PageAnswer::rejected(std::move(malformed.reason)));
                 },
                 [&](bridge::Announcement& announcement) {
                   (void)documents.announce(message.window, announcement.document);
                   message.answer(PageAnswer::resolved("null"));
                 },
                 [&](bridge::Call& call) {
                   dispatch_call(message.window, std::move(call.document), std::move(call.command),
                                 std::move(call.args), std::move(message.answer));
                 },
             },
             decoded);
}

void AppCore::dispatch_call(WindowId window, std::string document, std::string command,
                            nlohmann::json args, std::function<void(PageAnswer)> answer) {
  const auto entry = open_window(window);
  if (!entry) return;  // the window is going, and its page with it

  Reply reply = page_reply(std::move(answer));
  // The origin is that of the document that made the call, as the webview
  // committed it; nothing the page sends is taken for it.
  const auto address = documents.address_of(window, document);
  if (!address) {
    reply.reject("the calling document is not known to the bridge");
    return;
  }
  if (!address->url) {
    // An address that does not parse matches no grant.
    reply.reject(acl::Refusal{command}.message());
    return;
  }
  const acl::CallSite site{command, entry->label, entry->label, acl::classify_page(*address->url)};
  auto route = acl::resolve_call(authority, authority_mutex, site);
  if (!route) {
    reply.reject(route.error().message());
    return;
  }

  const bool to_plugin = route->target == acl::CallRoute::Target::plugin;
  std::string name(route->command);
  std::string plugin_name(route->plugin);
  auto grants = route->grants.pointers();
  // The route's views point into `command`, which moves on now: not used below.

  Invoke invoke{std::move(command), std::move(args), std::move(reply),
                WebviewWindow(AppHandle(shared_from_this()), window, entry->label)};
  try {
    if (!to_plugin) {
      if (!invoke_handler || !invoke_handler(invoke)) invoke.reply.reject(not_found(name));
      return;
    }
    Plugin* plugin = nullptr;
    for (const auto& candidate : plugins) {
      if (candidate->name() == plugin_name) plugin = candidate.get();
    }
    if (plugin == nullptr) {
      invoke.reply.reject("plugin " + plugin_name + " not found");
      return;
    }
    PluginCall call{name, std::move(invoke), std::move(grants)};
    if (!plugin->handle(call)) call.invoke.reply.reject(not_found(name));
  } catch (...) {
    // A command that throws must not take the event loop with it; its call
    // is answered by the channel it held (unless it answered already).
    return;
  }
}

Reply AppCore::page_reply(std::function<void(PageAnswer)> answer) {
  return Reply::to_page(
      [weak = weak_from_this(), answer = std::move(answer)](PageAnswer value) mutable {
        const auto core = weak.lock();
        if (!core) return;  // the application has gone, and its pages with it
        if (core->on_main_thread()) {
          answer(std::move(value));
          return;
        }
        // The platform answers pages on the main thread only.
        if (core->loop_ended) return;
        (void)core->backend->post([answer = std::move(answer), value = std::move(value)]() mutable {
          answer(std::move(value));
        });
      });
}

}  // namespace pexo::fw::detail
