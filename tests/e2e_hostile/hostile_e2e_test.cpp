// Hostile pages against the real program: other origins in the main window and in a frame,
// pages that tamper with what a call relies on or forge calls, calls made while leaving, a
// host named like the local origin, and session tokens that look like script.

#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "hostile_fixture.hpp"

namespace pexo::e2e_hostile {
namespace {

using namespace std::chrono_literals;
using e2e_commands::call_timeout;
using e2e_commands::development_page;
using e2e_commands::start_timeout;
using e2e_commands::TempHome;

const std::string other_page = std::string(other_origin) + "/dashboard";

json resolved(json value) {
  return json{{"ok", true}, {"value", std::move(value)}};
}

TEST_F(HostileEndToEnd, APageOfAnotherPortInTheMainWindowIsRefusedEveryCommand) {
  PageServer other(3001);
  ASSERT_TRUE(other.listening()) << "127.0.0.1:3001 is taken";
  const TempHome files;
  const auto pending = files.files() / "pending.txt";
  const auto note = files.files() / "note.txt";
  std::ofstream(pending) << "pending";
  std::ofstream(note) << "note";
  auto started = start_on_dashboard({.args = {pending.string()}});
  ASSERT_TRUE(started);
  auto& program = *started->process;

  // The trusted page itself sends the window to the other port.
  ASSERT_TRUE(navigate(*server_, other, other_page)) << program.output();
  for (const OwnCommand& command : own_commands(note.string())) {
    EXPECT_EQ(outcome(call_on(other, command.name, command.args)), refused_by_acl(command.name))
        << command.name;
  }
  // Refused before its arguments are read, and whatever they are.
  EXPECT_EQ(outcome(call_on(other, "read_local_file", json::object())),
            refused_by_acl("read_local_file"));
  EXPECT_EQ(outcome(call_on(other, "save_local_file", json::array({1}))),
            refused_by_acl("save_local_file"));

  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(display_->windows_of(program.pid()).size(), 1U);  // no dialog
  EXPECT_EQ(display_->title(started->window), "Pexo Ravude");

  // Back on the development origin nothing has been taken: the pending file
  // is still there, and no session cookie was stored for the host.
  const std::size_t before = server_->report_count();
  ASSERT_TRUE(navigate(other, *server_, std::string(development_page)));
  const auto back = server_->wait_report(
      [](const json& r) { return r.value("kind", "") == "load"; }, start_timeout, before);
  ASSERT_TRUE(back);
  EXPECT_EQ((*back)["cookie"], "");
  EXPECT_EQ(outcome(call("take_pending_file")), resolved(pending.string()));

  close_and_expect_exit_zero(program, started->window);
  expect_no_log_line(program.output());
}

// The dashboard loads a javascript: address into its frame of another origin.
constexpr std::string_view dashboard_javascript = R"js(
const code = "fetch('http://localhost:3001/report', {method: 'POST', mode: 'no-cors'," +
             " body: JSON.stringify({kind: 'javascript', route: 'from the dashboard'," +
             " bridge: typeof window.__PEXO__})})";
document.querySelector('iframe').src = 'javascript:void(' + encodeURIComponent(code) + ')';
return true;
)js";

TEST_F(HostileEndToEnd, AFrameOfAnotherOriginReachesNothingByAnyRoute) {
  PageServer frames(3001,
                    {hostile_page("/probe", "probe.html"), hostile_page("/probe.js", "probe.js")});
  ASSERT_TRUE(frames.listening()) << "127.0.0.1:3001 is taken";
  auto started = start_on_dashboard();
  ASSERT_TRUE(started);
  auto& program = *started->process;

  EXPECT_EQ(script("window.messages = [];"
                   "addEventListener('message', (e) => window.messages.push(e.data));"
                   "return true;"),
            resolved(true));
  ASSERT_EQ(outcome(server_
                        ->run({{"do", "frame"}, {"src", std::string(other_origin) + "/probe"}},
                              call_timeout)
                        .value_or(json())),
            (json{{"ok", true}}));
  const auto seen = frames.wait_report([](const json& r) { return r.value("kind", "") == "probe"; },
                                       start_timeout);
  ASSERT_TRUE(seen) << program.output();
  const json& probe = *seen;

  EXPECT_EQ(probe["ownBridge"], "undefined") << probe;
  for (const char* route : {"parentBridge", "topBridge", "parentInvoke", "topWebkit"}) {
    EXPECT_EQ(probe[route], "blocked: SecurityError") << route << ": " << probe;
  }
  // The frame sees the message handler (WebKit gives it to every frame), but
  // whatever it posts there is dropped: nothing is answered.
  ASSERT_EQ(probe["hasHandler"], true) << probe;
  for (const char* post :
       {"noKey", "emptyKey", "announce", "madeUpKey", "madeUpOpen", "keyAsObject", "notText"}) {
    EXPECT_EQ(probe[post], "resolved undefined") << post << ": " << probe;
  }
  EXPECT_EQ(probe["postMessage"], "sent") << probe;
  // The top frame's address is not the frame's to replace with script.
  for (const char* route : {"topLocation", "topOpen", "parentOpen"}) {
    const std::string result = probe.value(route, "");
    EXPECT_TRUE(result == "assigned" || result == "null" || result.starts_with("blocked"))
        << route << ": " << probe;
  }

  // A javascript: address runs in the frame it is loaded into, with that
  // frame's origin and no bridge; the ones aimed at the top frame never run.
  const auto ran_in = [&](const std::string& route) {
    return frames.wait_report(
        [&](const json& r) { return r.value("kind", "") == "javascript" && r["route"] == route; },
        route == "inner frame" || route == "own location" ? 10s : 1s);
  };
  for (const char* route : {"inner frame", "own location"}) {
    const auto report = ran_in(route);
    ASSERT_TRUE(report) << route;
    EXPECT_EQ((*report)["bridge"], "undefined") << *report;
  }
  for (const char* route : {"top location", "top open", "parent open"}) {
    EXPECT_FALSE(ran_in(route)) << route;
  }
  // The dashboard's own javascript: address for the frame: wherever it may
  // run, it finds no bridge there (or does not run at all).
  EXPECT_EQ(script(std::string(dashboard_javascript)), resolved(true));
  if (const auto report = ran_in("from the dashboard")) {
    EXPECT_EQ((*report)["bridge"], "undefined") << *report;
  }

  // The dashboard got the frame's two messages as any page would, and is
  // still where it was, with its title and its bridge.
  EXPECT_EQ(script("return [location.href, window.messages.length];"),
            resolved(json::array({development_page, 2})));
  EXPECT_EQ(display_->title(started->window), "Pexo Ravude");
  EXPECT_EQ(display_->windows_of(program.pid()).size(), 1U);
  EXPECT_EQ(outcome(call("set_window_title", {{"title", "top"}})), resolved(nullptr));
  EXPECT_EQ(wait_title(started->window, "top — Pexo Ravude", 5s), "top — Pexo Ravude");
  close_and_expect_exit_zero(program, started->window);
  expect_no_log_line(program.output());
}

// Saved before the page tampers, and the answer awaited through them, so the
// step's own machinery keeps working; everything is put back before it ends.
constexpr std::string_view tamper_prelude = R"(
const P = Promise, then = P.prototype.then, apply = Reflect.apply, define = Object.defineProperty;
const leak = [];
const settled = (sent) => new P((resolve) => {
  const timer = setTimeout(() => resolve({error: 'no answer'}), 10000);
  apply(then, sent, [(v) => { clearTimeout(timer); resolve({value: v}); },
                     (e) => { clearTimeout(timer); resolve({error: String(e)}); }]);
});
)";

struct Tampering {
  const char* name;
  const char* tamper;   // JavaScript, before the call
  const char* call;     // an expression that makes the call
  const char* restore;  // JavaScript, after the answer
  json answer;          // {value} or {error}
  const char* title;    // the window's title afterwards
};

TEST_F(HostileEndToEnd, APageThatTampersWithWhatACallUsesGetsNoCallPastTheCheck) {
  const TempHome files;
  const auto note = files.files() / "note.txt";
  std::ofstream(note) << "note";
  auto started = start_on_dashboard();
  ASSERT_TRUE(started);
  auto& program = *started->process;

  const json record = {{"name", "note.txt"}, {"size", 4}, {"base64", "bm90ZQ=="}};
  const std::string read_note =
      "__PEXO__.invoke('read_local_file', {path: " + json(note.string()).dump() + "})";
  const std::vector<Tampering> cases = {
      {"the call API replaced or removed",
       "for (const attack of ["
       "  () => { window.__PEXO__ = {invoke: () => P.resolve('fake')}; },"
       "  () => { delete window.__PEXO__; },"
       "  () => { __PEXO__.invoke = () => P.resolve('fake'); },"
       "  () => { define(window, '__PEXO__', {value: {invoke: () => P.resolve('fake')}}); },"
       "  () => { define(__PEXO__, 'invoke', {value: () => P.resolve('fake')}); },"
       "  () => { Object.setPrototypeOf(__PEXO__, {invoke: () => P.resolve('fake')}); },"
       "]) { try { attack(); } catch (e) {} }",
       "__PEXO__.invoke('set_window_title', {title: 'api kept'})", "", json{{"value", nullptr}},
       "api kept — Pexo Ravude"},
      {"JSON replaced",
       "const J = JSON, stringify = J.stringify, parse = J.parse;"
       "J.stringify = () => '{\"title\":\"forged by JSON\"}'; J.parse = () => ({});"
       "window.JSON = {stringify: () => { throw new Error('no JSON'); }};",
       "__PEXO__.invoke('set_window_title', {title: 'json kept'})",
       "window.JSON = J; J.stringify = stringify; J.parse = parse;", json{{"value", nullptr}},
       "json kept — Pexo Ravude"},
      // The global itself only while the call is made: the step's own loop
      // needs it to wait; the rest stays replaced until the answer is in.
      {"Promise replaced",
       "const resolveOf = P.resolve, catchOf = P.prototype.catch;"
       "P.prototype.then = function () { throw new Error('no then'); };"
       "P.prototype.catch = P.prototype.then; P.resolve = null;",
       "(() => { window.Promise = function () { throw new Error('no Promise'); };"
       "  try { return __PEXO__.invoke('set_window_title', {title: 'promise kept'}); }"
       "  finally { window.Promise = P; } })()",
       "P.prototype.then = then; P.prototype.catch = catchOf; P.resolve = resolveOf;",
       json{{"value", nullptr}}, "promise kept — Pexo Ravude"},
      {"the message handler replaced",
       "const webkit = window.webkit, handler = webkit.messageHandlers.pexo,"
       "  post = handler.postMessage;"
       "handler.postMessage = (m) => { leak[leak.length] = String(m); return P.resolve(null); };"
       "try { define(webkit.messageHandlers, 'pexo', {value: {postMessage: handler.postMessage}});"
       "} catch (e) {}"
       "window.webkit = {messageHandlers: {pexo: {postMessage: handler.postMessage}}};",
       "__PEXO__.invoke('set_window_title', {title: 'handler kept'})",
       "window.webkit = webkit; handler.postMessage = post;", json{{"value", nullptr}},
       "handler kept — Pexo Ravude"},
      {"built-ins the script might use, and setters for the message's members",
       "const F = Function.prototype, S = String.prototype, A = Array.prototype;"
       "const kept = {call: F.call, bind: F.bind, fapply: F.apply, slice: S.slice,"
       "  concat: S.concat, join: A.join, rapply: Reflect.apply, freeze: Object.freeze};"
       "const spy = function () { leak[leak.length] = String(this); };"
       "F.call = F.bind = F.apply = null; S.slice = S.concat = A.join = spy;"
       "Reflect.apply = null; Object.freeze = null;"
       "for (const name of ['key', 'doc', 'cmd', 'args', 'title']) {"
       "  define(Object.prototype, name, {set(v) { leak[leak.length] = name; },"
       "                                  configurable: true});"
       "}"
       "Object.defineProperty = null;",
       "__PEXO__.invoke('set_window_title', {title: 'built-ins kept'})",
       "Object.defineProperty = define; F.call = kept.call; F.bind = kept.bind;"
       "F.apply = kept.fapply; S.slice = kept.slice; S.concat = kept.concat; A.join = kept.join;"
       "Reflect.apply = kept.rapply; Object.freeze = kept.freeze;"
       "for (const name of ['key', 'doc', 'cmd', 'args', 'title']) delete Object.prototype[name];",
       json{{"value", nullptr}}, "built-ins kept — Pexo Ravude"},
      {"a then getter on every object while the answer arrives",
       "define(Object.prototype, 'then', {get() { return undefined; }, configurable: true});",
       read_note.c_str(), "delete Object.prototype.then;", json{{"value", record}},
       "built-ins kept — Pexo Ravude"},
      // What the page cannot send fails at once and runs nothing.
      {"a command name that is no string", "",
       "__PEXO__.invoke({toString: () => 'set_window_title'}, {title: 'object name'})", "",
       json{{"error", "the command name must be a string"}}, "built-ins kept — Pexo Ravude"},
      {"arguments that cannot be JSON", "const cycle = {title: 'cycle'}; cycle.self = cycle;",
       "__PEXO__.invoke('set_window_title', cycle)", "",
       json{{"error", "the arguments cannot be sent as JSON"}}, "built-ins kept — Pexo Ravude"},
      {"arguments whose getter throws", "",
       "__PEXO__.invoke('set_window_title', {get title() { throw new Error('boom'); }})", "",
       json{{"error", "the arguments cannot be sent as JSON"}}, "built-ins kept — Pexo Ravude"},
      {"a command name that tries to close the message's text", "",
       "__PEXO__.invoke('set_window_title\",\"cmd\":\"open_external', {title: 'x', url: 'x'})", "",
       json{{"error", "Command set_window_title\",\"cmd\":\"open_external not allowed by ACL"}},
       "built-ins kept — Pexo Ravude"},
  };
  for (const Tampering& c : cases) {
    const std::string code =
        std::string(tamper_prelude) + "let sent;\n" + c.tamper + "\ntry { sent = " + c.call +
        "; } catch (e) { sent = P.reject(e); }\n" + "const answer = await settled(sent);\n" +
        c.restore + "\nreturn {answer, leak, api: typeof __PEXO__.invoke};";
    const json result = script(code);
    ASSERT_EQ(result.value("ok", false), true) << c.name << ": " << result;
    EXPECT_EQ(result["value"]["answer"], c.answer) << c.name;
    EXPECT_EQ(result["value"]["leak"], json::array()) << c.name;
    EXPECT_EQ(result["value"]["api"], "function") << c.name;
    EXPECT_EQ(wait_title(started->window, c.title, 5s), c.title) << c.name;
  }

  // An argument the native side cannot read is refused there, cleanly.
  const json lone = script(
      "try { await __PEXO__.invoke('set_window_title', {title: 'a\\ud800'});"
      "return 'resolved'; } catch (e) { return e; }");
  ASSERT_EQ(lone.value("ok", false), true) << lone;
  EXPECT_TRUE(lone["value"].get<std::string>().starts_with("the message is not valid JSON"))
      << lone;
  EXPECT_EQ(display_->title(started->window), "built-ins kept — Pexo Ravude");
  close_and_expect_exit_zero(program, started->window);
}

TEST_F(HostileEndToEnd, CallsWithAForgedOrMissingKeyAreDroppedUnanswered) {
  auto started = start_on_dashboard();
  ASSERT_TRUE(started);
  auto& program = *started->process;
  const std::size_t loads = server_->report_count();

  // Straight to the handler, as the page script would post, but without its
  // key: each would open an address, set the cookie or the title.
  const json result = script(R"(
const h = window.webkit.messageHandlers.pexo;
const key = '0123456789abcdef0123456789abcdef';
const open = (n) => ({cmd: 'open_external', args: {url: 'https://example.invalid/forged-' + n}});
const texts = [
  JSON.stringify(open(1)),
  JSON.stringify(Object.assign({doc: 'd'}, open(2))),
  JSON.stringify(Object.assign({key: '', doc: 'd'}, open(3))),
  JSON.stringify(Object.assign({key, doc: 'd'}, open(4))),
  JSON.stringify(Object.assign({key: key.toUpperCase(), doc: 'd'}, open(5))),
  JSON.stringify(Object.assign({key: null, doc: 'd'}, open(6))),
  JSON.stringify(Object.assign({key: 7, doc: 'd'}, open(7))),
  JSON.stringify(Object.assign({key: [key], doc: 'd'}, open(8))),
  JSON.stringify(Object.assign({doc: 'd'}, open(9), {key})),
  '{"key":"' + key + '","key":"' + key + '","doc":"d","cmd":"open_external","args":{}}',
  JSON.stringify({key, doc: 'd', cmd: 'set_session_cookie', args: {token: 'forged'}}),
  JSON.stringify({key, doc: 'd', cmd: 'set_window_title', args: {title: 'forged'}}),
  JSON.stringify({key, doc: 'd'}),
  JSON.stringify({key}),
  '{"key":"' + key.slice(0, 16),
  'x'.repeat(8 << 20),
  '', 'null', '{}', '[]', '"' + key + '"',
];
const values = [null, 5, true, [1], {key, doc: 'd', cmd: 'set_window_title', args: {title: 'o'}}];
const answers = [];
for (const m of texts.concat(values)) {
  const timeout = new Promise((r) => setTimeout(() => r('no answer'), 3000));
  try {
    answers.push(String(await Promise.race([h.postMessage(m), timeout])));
  } catch (e) {
    answers.push('rejected ' + String(e));
  }
}
return answers;
)");
  ASSERT_EQ(result.value("ok", false), true) << result;
  const json& answers = result["value"];
  ASSERT_EQ(answers.size(), 26U) << answers;
  for (std::size_t i = 0; i < answers.size(); ++i) {
    EXPECT_EQ(answers[i], "undefined") << "message " << i;
  }

  // Nothing ran: no address opened, no title, no navigation; the real API still serves.
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(display_->title(started->window), "Pexo Ravude");
  EXPECT_EQ(server_->report_count(), loads);
  EXPECT_EQ(outcome(call("set_window_title", {{"title", "real"}})), resolved(nullptr));
  EXPECT_EQ(wait_title(started->window, "real — Pexo Ravude", 5s), "real — Pexo Ravude");
  close_and_expect_exit_zero(program, started->window);
  expect_no_log_line(program.output());
}

TEST_F(HostileEndToEnd, ACallMadeWhileThePageLeavesIsJudgedByTheDocumentThatMadeIt) {
  PageServer other(3001);
  ASSERT_TRUE(other.listening()) << "127.0.0.1:3001 is taken";
  const TempHome files;
  const auto pending = files.files() / "pending.txt";
  const auto note = files.files() / "note.txt";
  std::ofstream(pending) << "pending";
  std::ofstream(note) << "note";
  auto started = start_on_dashboard({.args = {pending.string()}});
  ASSERT_TRUE(started);
  auto& program = *started->process;
  ASSERT_TRUE(navigate(*server_, other, other_page)) << program.output();

  // Large calls, so that they may still be on their way when the next page
  // has committed, each followed at once by a move to the other origin.
  const auto call_and_leave = [&](PageServer& from, const std::string& calls,
                                  const std::string& to) {
    PageServer& arriving = &from == server_.get() ? other : *server_;
    const std::size_t before = arriving.report_count();
    (void)from.send({{"do", "script"},
                     {"code", "const pad = 'x'.repeat(4 << 20);" + calls +
                                  "location.href = " + json(to).dump() + "; return true;"}});
    return arriving.wait_report(
        [&](const json& r) { return r.value("kind", "") == "load" && r.value("href", "") == to; },
        start_timeout, before);
  };

  // From the other port to the development origin: refused, although the
  // answer is decided while the trusted page is showing.
  ASSERT_TRUE(call_and_leave(other,
                             "__PEXO__.invoke('take_pending_file', {pad});"
                             "__PEXO__.invoke('set_window_title', {title: 'leaving', pad});",
                             std::string(development_page)))
      << program.output();
  EXPECT_EQ(outcome(call("take_pending_file")), resolved(pending.string()));
  EXPECT_EQ(display_->title(started->window), "Pexo Ravude");

  // From the development origin to the other port: served, and the answer
  // stays with the document that made the call.
  ASSERT_TRUE(call_and_leave(*server_,
                             "__PEXO__.invoke('set_window_title', {title: 'served', pad});"
                             "__PEXO__.invoke('read_local_file', {path: " +
                                 json(note.string()).dump() + ", pad});",
                             other_page))
      << program.output();
  EXPECT_EQ(wait_title(started->window, "served — Pexo Ravude", 10s), "served — Pexo Ravude");
  EXPECT_TRUE(program.wait_output("[pexo] read_local_file: " + note.string() + "\n", 10s))
      << program.output();
  EXPECT_EQ(outcome(call_on(other, "read_local_file", {{"path", note.string()}})),
            refused_by_acl("read_local_file"));
  EXPECT_EQ(script(other, "return location.href;"), resolved(other_page));

  close_and_expect_exit_zero(program, started->window);
  // The one call that was served is the only one the program logged.
  const std::string output = program.output();
  const std::string line = "[pexo] read_local_file: " + note.string() + "\n";
  EXPECT_NE(output.find(line), std::string::npos) << output;
  EXPECT_EQ(output.find("[pexo] "), output.find(line)) << output;
  EXPECT_EQ(output.find("[pexo] ", output.find(line) + 1), std::string::npos) << output;
}

class SessionCookieEndToEnd : public HostileEndToEnd {
 protected:
  // The page, with every cookie it can see removed, hands `token` to
  // set_session_cookie and keeps the answer in its storage, which outlives the
  // navigation that follows; then what the dashboard sees once it is back.
  json store_token(const std::string& token) {
    const std::size_t before = server_->report_count();
    (void)server_->send(
        {{"do", "script"},
         {"code",
          "for (const c of document.cookie.split('; ')) {"
          "  const name = c.includes('=') ? c.slice(0, c.indexOf('=') + 1) : c;"
          "  document.cookie = name + '; Max-Age=0; Path=/';"
          "}"
          "localStorage.removeItem('answer');"
          "const answer = await __PEXO__.invoke('set_session_cookie', {token: " +
              json(token).dump() +
              "});"
              "localStorage.setItem('answer', JSON.stringify(answer)); return true;"}});
    const auto loaded = server_->wait_report(
        [](const json& r) { return r.value("kind", "") == "load"; }, start_timeout, before);
    if (!loaded) {
      ADD_FAILURE() << "no navigation after the token " << json(token);
      return json::object();
    }
    EXPECT_EQ((*loaded)["href"], development_page);
    const json after = script(
        "return {answer: localStorage.getItem('answer'), canary: localStorage.getItem('canary'),"
        "        cookie: document.cookie};");
    return after.value("value", json::object());
  }

  static constexpr std::string_view canary = "localStorage.setItem('canary', 'ran')";
};

struct TokenCase {
  const char* name;
  std::string token;
  std::string cookie;  // the value of better-auth.session_token afterwards
};

// Each token tries to end the cookie's text or the script around it, and then
// to set a canary in the page's storage. Only the cookie's own script runs,
// it answers null, and the cookie holds what the cookie parser makes of the
// token's text: up to its first ";", without double quotes, and cut by the
// webview where a control character or separator stands.
TEST_F(SessionCookieEndToEnd, TokensThatLookLikeScriptRunNoScriptButTheCookiesOwn) {
  auto started = start_on_dashboard();
  ASSERT_TRUE(started);
  auto& program = *started->process;
  const std::string code(canary);
  const std::vector<TokenCase> cases = {
      {"semicolon", "semi;Domain=evil.invalid;Max-Age=0;" + code, "semi"},
      {"double quotes", "quote\";" + code + ";\"", "quote"},
      {"backslashes", R"(back\slash\\u0022\x41\n\)", R"(back\slash\\u0022\x41\n\)"},
      {"backslash before a quote", "esc\\\";" + code + "//", "esc\\"},
      {"line separator", "sep\u2028" + code + "//", "sep"},
      {"paragraph separator", "par\u2029" + code + "//", "par"},
      {"tab", "tab\t" + code, "tab"},
      {"another control character", "ctl\x01" + code, "ctl"},
      {"script end tag", "</script><script>" + code + "</script>",
       "</script><script>" + code + "</script>"},
      {"plain", "plain-token", "plain-token"},
  };
  for (const TokenCase& c : cases) {
    const json after = store_token(c.token);
    EXPECT_EQ(after["answer"], "null") << c.name << ": " << after;
    EXPECT_EQ(after["canary"], nullptr) << c.name << ": " << after;
    EXPECT_EQ(after["cookie"], "better-auth.session_token=" + c.cookie) << c.name << ": " << after;
  }
  close_and_expect_exit_zero(program, started->window);
  const std::string output = program.output();
  expect_no_log_line(output);
  EXPECT_EQ(output.find("plain-token"), std::string::npos) << output;
}

// The webview's cookie parser takes a line break as the end of one cookie and
// the start of the next, so a token with one would add a cookie of its own,
// with attributes of its choosing. Such a token stores nothing and the page
// stays where it is; the answer is null all the same.
TEST_F(SessionCookieEndToEnd, ATokenWithALineBreakStoresNothingAndStays) {
  auto started = start_on_dashboard();
  ASSERT_TRUE(started);
  auto& program = *started->process;
  const std::string code(canary);
  const std::vector<std::string> tokens = {"line\nevil=1; Path=/", "cr\revil=2; Path=/",
                                           "crlf\r\n" + code + "//"};
  for (const std::string& token : tokens) {
    const std::size_t before = server_->report_count();
    const json after = script(
        "for (const c of document.cookie.split('; ')) {"
        "  const name = c.includes('=') ? c.slice(0, c.indexOf('=') + 1) : c;"
        "  document.cookie = name + '; Max-Age=0; Path=/';"
        "}"
        "const answer = await __PEXO__.invoke('set_session_cookie', {token: " +
        json(token).dump() +
        "});"
        "await new Promise((done) => setTimeout(done, 500));"
        "return {answer, canary: localStorage.getItem('canary'), cookie: document.cookie};");
    const json value = after.value("value", json::object());
    EXPECT_EQ(value["answer"], nullptr) << json(token) << ": " << after;
    EXPECT_EQ(value["canary"], nullptr) << json(token) << ": " << after;
    EXPECT_EQ(value["cookie"], "") << json(token) << ": " << after;
    EXPECT_FALSE(server_->wait_report([](const json& r) { return r.value("kind", "") == "load"; },
                                      300ms, before))
        << json(token);
  }
  close_and_expect_exit_zero(program, started->window);
  expect_no_log_line(program.output());
}

// The webview resolves every name under "localhost" to loopback itself (the
// system resolver here knows no pexo.localhost), so the page below is served
// by the test's server on 127.0.0.1:3000.
TEST_F(HostileEndToEnd, APageOnAHostNamedLikeTheLocalOriginIsRemote) {
  const std::string page = "http://pexo.localhost:3000/dashboard";
  const TempHome files;
  const auto note = files.files() / "note.txt";
  std::ofstream(note) << "note";
  auto program = start({.app_url = "http://pexo.localhost:3000"});
  const auto loaded = wait_load(*server_, page);
  ASSERT_TRUE(loaded) << program->output();
  EXPECT_EQ((*loaded)["hasBridge"], true);  // it may call, and is judged like any remote page
  const auto window = wait_new_window(*program, {}, 10s);
  ASSERT_TRUE(window);

  for (const OwnCommand& command : own_commands(note.string())) {
    EXPECT_EQ(outcome(call(command.name, command.args)), refused_by_acl(command.name))
        << command.name;
  }
  // Nor any plug-in command, which a local page would be granted.
  for (const char* command : {"plugin:app|version", "plugin:path|basename", "plugin:fs|exists"}) {
    EXPECT_EQ(outcome(call(command, {{"path", note.string()}})), refused_by_acl(command))
        << command;
  }
  EXPECT_EQ(display_->windows_of(program->pid()).size(), 1U);
  EXPECT_EQ(display_->title(*window), "Pexo Ravude");
  close_and_expect_exit_zero(*program, *window);
  expect_no_log_line(program->output());
}

}  // namespace
}  // namespace pexo::e2e_hostile
