// The page script and the message handler in a real WebKit webview: what a page can and cannot do.
#include "framework/backends/gtk/gtk_bridge.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>

#include "framework/bridge/bridge_message.hpp"
#include "framework/bridge/page_script.hpp"

namespace pexo::fw::gtk {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// Turns the default GLib main context one non-blocking iteration at a time until done holds or
// limit (60 s by default) passes. WebKit's callbacks run only while the context is turned.
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit = 60s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    g_main_context_iteration(nullptr, FALSE);
  }
  return true;
}

// The native side as the bridge's core would answer, reduced to what the page can observe.
struct Responder {
  // The dereference relies on draw succeeding.
  bridge::BridgeKey key = *bridge::BridgeKey::draw();
  int announcements = 0;
  int dropped = 0;
  std::vector<std::string> commands;
  // Answers kept for "hold" calls, either called later or destroyed unanswered.
  std::vector<WebviewBridge::Answer> held;  // "hold": answered later, or never

  // Decodes each posted text with this responder's key and answers as the core would. A Dropped
  // text is never answered, an Announcement resolves null and a Malformed one rejects with its
  // reason. A Call is served by its command name.
  void on_message(std::string text, WebviewBridge::Answer answer) {
    auto message = bridge::decode_message(text, key);
    if (std::holds_alternative<bridge::Dropped>(message)) {
      ++dropped;
      return;
    }
    if (std::holds_alternative<bridge::Announcement>(message)) {
      ++announcements;
      answer(PageAnswer::resolved("null"));
      return;
    }
    if (auto* malformed = std::get_if<bridge::Malformed>(&message)) {
      answer(PageAnswer::rejected(malformed->reason));
      return;
    }
    auto& call = std::get<bridge::Call>(message);
    commands.push_back(call.command);
    if (call.command == "echo") {
      answer(PageAnswer::resolved(call.args.dump()));
    } else if (call.command == "big") {
      // Builds a record whose base64 member is size copies of "Q", with size echoed in the size
      // member.
      const auto size = call.args.at("size").get<std::size_t>();
      answer(PageAnswer::resolved(R"({"name":"file.bin","size":)" + std::to_string(size) +
                                  R"(,"base64":")" + std::string(size, 'Q') + "\"}"));
    } else if (call.command == "hold") {
      held.push_back(std::move(answer));
    } else if (call.command == "bad json") {
      // Resolves with text that is not JSON, to check that the page script rejects it.
      answer(PageAnswer::resolved("{not json"));
    } else {
      answer(PageAnswer::rejected("Command " + call.command + " not found"));
    }
  }
};

class GtkBridgeTest : public ::testing::Test {
 protected:
  // Skips when GTK has no display. The bridge is attached to the content manager, with the page
  // script carrying the responder's key, before the web view is created with that manager and an
  // ephemeral context.
  void SetUp() override {
    if (gtk_init_check(nullptr, nullptr) == FALSE) GTEST_SKIP() << "no display";
    manager_ = GObjectPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
    context_ = GObjectPtr<WebKitWebContext>::adopt(webkit_web_context_new_ephemeral());
    bridge_.emplace(manager_.get(), std::vector<std::string>{bridge::page_script(responder_.key)},
                    [this](std::string text, WebviewBridge::Answer answer) {
                      responder_.on_message(std::move(text), std::move(answer));
                    });
    view_ = GObjectPtr<GtkWidget>::share(
        GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(),
                                "user-content-manager", manager_.get(), nullptr)));
    // An offscreen window lets the view be shown and loaded without a visible screen.
    window_ = gtk_offscreen_window_new();
    gtk_container_add(GTK_CONTAINER(window_), view_.get());
    gtk_widget_show_all(window_);
  }
  void TearDown() override {
    // The window is destroyed first, then the view reference is dropped, then the bridge is
    // dropped.
    if (window_ != nullptr) gtk_widget_destroy(window_);
    view_ = {};
    bridge_.reset();
  }

  WebKitWebView* view() { return WEBKIT_WEB_VIEW(view_.get()); }

  // Loads html with base as its address and waits for the load to finish. The handler is
  // disconnected afterwards, so later loads cannot set finished_ through it.
  bool load(const std::string& html, const char* base = "http://localhost:3000/dashboard") {
    finished_ = false;
    const auto handler =
        g_signal_connect(view(), "load-changed",
                         G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) {
                           if (event == WEBKIT_LOAD_FINISHED)
                             static_cast<GtkBridgeTest*>(self)->finished_ = true;
                         }),
                         this);
    webkit_web_view_load_html(view(), html.c_str(), base);
    const bool done = wait_until([this] { return finished_; });
    g_signal_handler_disconnect(view(), handler);
    return done;
  }

  // Runs `body` as an async function in the page; its value as text, or the exception's.
  std::string run(const std::string& body) {
    struct Result {
      bool done = false;
      std::string text;
    } result;
    // body becomes the body of an async function in the page. The callback writes into result on
    // this stack frame and sets done, which the wait below polls.
    webkit_web_view_call_async_javascript_function(
        view(), body.c_str(), static_cast<gssize>(body.size()), nullptr, nullptr, nullptr, nullptr,
        +[](GObject* source, GAsyncResult* async, gpointer data) {
          auto* result_of = static_cast<Result*>(data);
          GErrorPtr error;
          JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
              WEBKIT_WEB_VIEW(source), async, out(error));
          // A null value means the function threw or failed, so the error's message is returned
          // prefixed with "exception: ".
          if (value == nullptr) {
            result_of->text = std::string("exception: ") + (error ? error->message : "?");
          } else {
            const GCharPtr text(jsc_value_to_string(value));
            result_of->text = text.get();
            g_object_unref(value);
          }
          result_of->done = true;
        },
        &result);
    if (!wait_until([&] { return result.done; })) return "timed out";
    return result.text;
  }

  Responder responder_;

 private:
  GObjectPtr<WebKitUserContentManager> manager_;
  GObjectPtr<WebKitWebContext> context_;
  std::optional<WebviewBridge> bridge_;
  GObjectPtr<GtkWidget> view_;
  GtkWidget* window_ = nullptr;
  bool finished_ = false;
};

TEST_F(GtkBridgeTest, CallsResolveWithValuesAndRejectWithTexts) {
  ASSERT_TRUE(load("<!doctype html><title>t</title>"));
  // The page script announces itself once when the page loads.
  EXPECT_EQ(responder_.announcements, 1);
  EXPECT_EQ(run("return JSON.stringify(await __PEXO__.invoke('echo', {a: [1, 'é', null]}));"),
            R"({"a":[1,"é",null]})");
  EXPECT_EQ(run("return JSON.stringify(await __PEXO__.invoke('echo'));"), "{}");
  EXPECT_EQ(run("try { await __PEXO__.invoke('nope', {}); return 'resolved'; }"
                "catch (e) { return typeof e + ': ' + e; }"),
            "string: Command nope not found");
  // A NUL in the text would cut it short where the engine takes it.
  EXPECT_EQ(run("try { await __PEXO__.invoke('a\\0b', {}); } catch (e) { return e; }"),
            "Command a\uFFFDb not found");
  // A non-string command name is rejected by the page script itself with its own text.
  EXPECT_EQ(run("try { await __PEXO__.invoke(5); } catch (e) { return e; }"),
            "the command name must be a string");
  // Arguments with a cycle cannot be serialised, so the call is rejected in the page.
  EXPECT_EQ(run("const a = {}; a.self = a;"
                "try { await __PEXO__.invoke('echo', a); } catch (e) { return e; }"),
            "the arguments cannot be sent as JSON");
  EXPECT_EQ(run("try { await __PEXO__.invoke('bad json'); } catch (e) { return e; }"),
            "the reply is not valid JSON");
  // A call the native side never answers stays pending.
  EXPECT_EQ(run("return await Promise.race([__PEXO__.invoke('hold'),"
                "new Promise(r => setTimeout(() => r('pending'), 200))]);"),
            "pending");
  // The unanswered call was held on the native side, while the page saw it still pending after 200
  // ms.
  EXPECT_EQ(responder_.held.size(), 1U);
  responder_.held.clear();  // let go unanswered: WebKit's undefined is no answer either
  // Without an await, the call reaches the native side as soon as invoke runs.
  EXPECT_EQ(run("const p = __PEXO__.invoke('hold'); return 'sent';"), "sent");
  ASSERT_EQ(responder_.held.size(), 1U);
  // None of these calls was dropped, so each carried the right key.
  EXPECT_EQ(responder_.dropped, 0);
}

TEST_F(GtkBridgeTest, ALargeRecordArrivesAsAnObject) {
  ASSERT_TRUE(load("<!doctype html>"));
  // 8 MiB, that is 8,388,608 "Q" characters in base64, checked by length and by its first and last
  // characters.
  constexpr std::size_t size = 8U * 1024U * 1024U;
  EXPECT_EQ(
      run("const r = await __PEXO__.invoke('big', {size: " + std::to_string(size) +
          "});"
          "return [Object.keys(r).sort().join(), r.name, r.size, r.base64.length,"
          "r.base64[0], r.base64[r.base64.length - 1]].join(' ');"),
      "base64,name,size file.bin " + std::to_string(size) + " " + std::to_string(size) + " Q Q");
  // WebKit's transport keeps the members, not their order.
  EXPECT_EQ(run("return Object.keys(await __PEXO__.invoke('echo', {b: 1, a: 2, c: 3})).sort()"
                ".join()"),
            "a,b,c");
}

// The page overwrites every built-in the page script might use and then calls invoke. The call
// must still reach the native side intact, and the key must not be visible anywhere the page can
// read.
TEST_F(GtkBridgeTest, APageThatReplacesWhatTheScriptUsesCannotBreakOrReadIt) {
  ASSERT_TRUE(load("<!doctype html>"));
  const std::string key(responder_.key.text());
  // Everything the page script uses, replaced while the call is made; put
  // back before the first await, since the test's harness relies on them.
  const std::string body =
      "const P = Promise, then = P.prototype.then, call = Function.prototype.call,"
      "  bind = Function.prototype.bind, apply = Reflect.apply, define = Object.defineProperty,"
      "  freeze = Object.freeze, stringify = JSON.stringify, parse = JSON.parse,"
      "  webkit = window.webkit, handler = webkit.messageHandlers.pexo,"
      "  post = handler.postMessage, spoofed = P.resolve('spoofed');"
      "JSON.stringify = () => '{}'; JSON.parse = null; window.Promise = function () { throw 1; };"
      "Reflect.apply = null; Function.prototype.bind = null; Function.prototype.call = null;"
      "Object.defineProperty = null; Object.freeze = null;"
      "Object.prototype.get = function () { throw 3; };"
      "Object.prototype.toJSON = function () { return 'leak'; };"
      "handler.postMessage = () => spoofed; window.webkit = null;"
      "P.prototype.then = function () { throw 2; };"
      "const sent = __PEXO__.invoke('echo', {b: 2});"
      "P.prototype.then = then; Function.prototype.call = call; Function.prototype.bind = bind;"
      "Reflect.apply = apply; Object.defineProperty = define; Object.freeze = freeze;"
      "JSON.stringify = stringify; JSON.parse = parse; window.Promise = P; window.webkit = webkit;"
      "handler.postMessage = post; delete Object.prototype.get; delete Object.prototype.toJSON;"
      "try { return String(await sent); } catch (e) { return 'rejected ' + e; }";
  // The page's own toJSON shapes its own arguments, and nothing else.
  EXPECT_EQ(run(body), "leak");
  // Exactly one call reached the native side, under its real command name, despite the replaced
  // globals and the spoofed postMessage.
  ASSERT_EQ(responder_.commands.size(), 1U);
  EXPECT_EQ(responder_.commands[0], "echo");
  EXPECT_EQ(responder_.dropped, 0);

  // The key is nowhere the page can look.
  const std::string looks =
      run("const api = window.__PEXO__;"
          "return [Object.getOwnPropertyNames(api).join(), String(api.invoke),"
          "Object.isFrozen(api), Object.isFrozen(api.invoke),"
          "Object.getOwnPropertyNames(window).filter(n => n.includes('PEXO')).join(),"
          "document.documentElement.outerHTML].join('\\n');");
  // The key is absent from the API's property names, from invoke's source text and from the
  // document's markup.
  EXPECT_EQ(looks.find(key), std::string::npos) << looks;
  // The API exposes only invoke, and invoke's source shows this signature.
  EXPECT_TRUE(looks.starts_with("invoke\nfunction invoke(command, args)")) << looks;
  // Both the API object and invoke are frozen, and __PEXO__ is the only window property containing
  // "PEXO".
  EXPECT_NE(looks.find("true\ntrue\n__PEXO__"), std::string::npos) << looks;
  // Nor can the page replace the API.
  EXPECT_EQ(run("try { window.__PEXO__ = {}; } catch (e) {}"
                "try { __PEXO__.invoke = null; } catch (e) {}"
                "try { delete window.__PEXO__; } catch (e) {}"
                "return typeof __PEXO__.invoke + ' ' + (await __PEXO__.invoke('echo', {d: 4})).d;"),
            "function 4");
}

// A sandboxed iframe has no __PEXO__ and cannot reach its parent's. Posts without the key, from
// the frame or the top page, get no answer and no command.
TEST_F(GtkBridgeTest, MessagesWithoutTheKeyAndFramesGetNothing) {
  const std::string page =
      "<!doctype html><iframe sandbox='allow-scripts' srcdoc=\""
      "<script>"
      "const seen = [typeof window.__PEXO__];"
      "try { seen.push(typeof parent.__PEXO__.invoke); } catch (e) { seen.push('blocked'); }"
      "try { seen.push(typeof top.__PEXO__.invoke); } catch (e) { seen.push('blocked'); }"
      "const h = window.webkit && window.webkit.messageHandlers.pexo;"
      "const sent = h ? "
      "h.postMessage('{&quot;key&quot;:&quot;0&quot;,&quot;doc&quot;:&quot;d&quot;}')"
      "  : Promise.resolve('no handler');"
      "sent.then(v => parent.postMessage(seen.join() + ' ' + String(v), '*'));"
      "</script>\"></iframe>";
  ASSERT_TRUE(
      load("<!doctype html><script>window.got = new Promise(r =>"
           "addEventListener('message', e => r(e.data)));</script>" +
           page));
  // Inside the frame __PEXO__ is undefined and both parent and top are blocked; its post without
  // the key resolved to undefined.
  EXPECT_EQ(run("return await window.got;"), "undefined,blocked,blocked undefined");
  // The top frame's own direct posts without the key are dropped too.
  EXPECT_EQ(run("const h = window.webkit.messageHandlers.pexo;"
                "const answers = [];"
                "for (const m of ['x', '{}', '{\"doc\":\"d\",\"cmd\":\"echo\",\"args\":{}}', 5,"
                "{key: 'k'}, null]) answers.push(String(await h.postMessage(m)));"
                "return answers.join();"),
            "undefined,undefined,undefined,undefined,undefined,undefined");
  EXPECT_EQ(responder_.dropped, 4);  // the iframe's and three texts; the rest were no text
  EXPECT_TRUE(responder_.commands.empty());
  EXPECT_EQ(responder_.announcements, 1);  // the top frame only
}

}  // namespace
}  // namespace pexo::fw::gtk
