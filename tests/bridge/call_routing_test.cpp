// Whole calls from a page through the bridge: key, origin, tables, dispatcher and plug-ins.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "bridge_harness.hpp"

namespace pexo::bridge_test {
namespace {

using nlohmann::json;

// The program's dispatcher as far as the bridge sees it: two commands.
bool echo_handler(fw::Invoke& call) {
  // Returning false for any other command leaves the answer to the bridge; the cases below expect
  // "not found" or an ACL refusal for those.
  if (call.command != "save_local_file" && call.command != "take_pending_file") return false;
  call.reply.resolve(
      json{{"command", call.command}, {"args", call.args}, {"window", call.webview.label()}});
  return true;
}

// The text echo_handler resolves with; it is compared after parsing, so member order does not
// matter.
std::string echoed(std::string_view command, const json& args, std::string_view window) {
  return json{{"command", command}, {"args", args}, {"window", window}}.dump();
}

struct RouteCase {
  std::string_view origin;
  std::string_view window;
  std::string command;
  fw::PageAnswer expected;
};

TEST(CallRouting, FollowsTheTablesAndNamesWhatWasRefused) {
  std::vector<std::unique_ptr<fw::Plugin>> plugins;
  plugins.push_back(std::make_unique<RecordingPlugin>("shell", std::vector<std::string>{"open"}));
  plugins.push_back(
      std::make_unique<RecordingPlugin>("opener", std::vector<std::string>{"open_url"}));
  // Taken before the vector is moved into the application, so the plug-in's records can be read
  // after run; it stays valid while app lives.
  auto* opener = static_cast<RecordingPlugin*>(plugins.back().get());
  // "main" and "Main" differ only in case; the cases expect a grant for "main" to be refused in
  // "Main".
  BridgeApp app(echo_handler, std::move(plugins), {"main", "other", "Main"});

  const json args = {{"base64Data", "AAAA"}, {"suggestedName", "a.txt"}};
  const auto refused = [](std::string_view command) {
    return rejected("Command " + std::string(command) + " not allowed by ACL");
  };
  // Each case sets its origin and window before the call. As expected here, an unhandled name is
  // "not found" from the local page, but an ACL refusal from a remote origin.
  const RouteCase cases[] = {
      // Own commands: the granted remote origins from the main window, and local pages anywhere.
      {production, "main", "save_local_file", resolved(echoed("save_local_file", args, "main"))},
      {development, "main", "take_pending_file",
       resolved(echoed("take_pending_file", args, "main"))},
      {local_page, "other", "save_local_file", resolved(echoed("save_local_file", args, "other"))},
      {other_port, "main", "save_local_file", refused("save_local_file")},
      {"http://pexo.localhost:3000/", "main", "save_local_file", refused("save_local_file")},
      {"http://app.pexo-ravude.com/dashboard", "main", "save_local_file",
       refused("save_local_file")},
      {production, "other", "save_local_file", refused("save_local_file")},
      {production, "Main", "save_local_file", refused("save_local_file")},
      {production, "main", "Save_local_file", refused("Save_local_file")},
      {production, "main", "save_local_file ", refused("save_local_file ")},
      // Names the dispatcher does not handle.
      {local_page, "main", "nope", rejected("Command nope not found")},
      {production, "main", "nope", refused("nope")},
      // Plug-in commands.
      {production, "main", "plugin:opener|open_url", resolved("\"opener|open_url\"")},
      {production, "main", "plugin:opener|reveal_item_in_dir",
       rejected("Command reveal_item_in_dir not found")},
      {development, "main", "plugin:shell|open", resolved("\"shell|open\"")},
      {production, "main", "plugin:dialog|open", rejected("plugin dialog not found")},
      {local_page, "main", "plugin:window|title", rejected("plugin window not found")},
      {production, "main", "plugin:window|set_title", refused("plugin:window|set_title")},
      {production, "main", "plugin:fs|write_file", refused("plugin:fs|write_file")},
      {production, "main", "plugin:opener", refused("plugin:opener")},
      {production, "main", "plugin:opener|open_url|more", refused("plugin:opener|open_url|more")},
      {other_port, "main", "plugin:opener|open_url", refused("plugin:opener|open_url")},
      {local_page, "other", "plugin:opener|open_url", refused("plugin:opener|open_url")},
  };

  app.run([&](fw::headless::HeadlessBackend& page) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.origin) + " " + std::string(c.window) + " " + c.command);
      // Committing before every call makes the given origin the one this call is judged by,
      // whatever the window held before.
      page.simulate_commit(c.window, std::string(c.origin));
      const auto outcome = wait(page.simulate_call(c.window, c.command, args));
      ASSERT_TRUE(outcome) << "dropped";
      EXPECT_EQ(outcome->kind, c.expected.kind) << outcome->text;
      // Resolved texts are compared as parsed JSON, because the echo's member order is not fixed;
      // rejection texts must match exactly.
      if (c.expected.kind == fw::PageAnswer::Kind::resolve) {
        EXPECT_EQ(json::parse(outcome->text), json::parse(c.expected.text));
      } else {
        EXPECT_EQ(outcome->text, c.expected.text);
      }
    }
  });

  // The plug-in was given its command, the whole text, and the matching grants:
  // "plugin:opener|open_url" holds six grants, of which two match the production origin.
  ASSERT_EQ(opener->seen.size(), 2U);
  // Two opener cases reached the plug-in: open_url, which it answered, and reveal_item_in_dir,
  // which it does not handle. seen holds the command without the "plugin:opener|" prefix, the full
  // invoked text, the count of matching grants and the window.
  EXPECT_EQ(opener->seen[0].command, "open_url");
  EXPECT_EQ(opener->seen[0].invoke_command, "plugin:opener|open_url");
  EXPECT_EQ(opener->seen[0].grants, 2U);
  EXPECT_EQ(opener->seen[0].window, "main");
  // reveal_item_in_dir reached the plug-in with one matching grant, and was then rejected as not
  // found.
  EXPECT_EQ(opener->seen[1].command, "reveal_item_in_dir");
  EXPECT_EQ(opener->seen[1].grants, 1U);
}

// With a null dispatcher, even a command the tables grant to the development origin ends as "not
// found".
TEST(CallRouting, WithoutADispatcherOwnCommandsAreNotFound) {
  BridgeApp app(nullptr);
  app.run([](fw::headless::HeadlessBackend& page) {
    page.simulate_commit("main", std::string(development));
    EXPECT_EQ(wait(page.simulate_call("main", "take_pending_file")),
              rejected("Command take_pending_file not found"));
  });
}

TEST(CallRouting, ServesTheKeyThatThePageScriptCarriesAndNoOther) {
  BridgeApp app(echo_handler);
  const auto scripts = app.backend().page_scripts();
  ASSERT_FALSE(scripts.empty());
  const auto at = scripts[0].find("const key = '");
  ASSERT_NE(at, std::string::npos);
  // "const key = '" is 13 characters long, so at + 13 is the key's first character, and the next
  // 32 characters are the key.
  const std::string key = scripts[0].substr(at + 13, 32);
  ASSERT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos) << key;

  // A second application draws its own key, so its page script must not contain the first one.
  BridgeApp second(echo_handler);
  EXPECT_EQ(second.backend().page_scripts()[0].find(key), std::string::npos)
      << "every application draws its own key";

  app.run([&](fw::headless::HeadlessBackend& page) {
    page.simulate_commit("main", std::string(development));
    const auto served = wait(page.simulate_call("main", "take_pending_file", json::object(),
                                                {.key = key, .document = std::nullopt}));
    ASSERT_TRUE(served);
    EXPECT_EQ(served->kind, fw::PageAnswer::Kind::resolve);
    // This reuses the offset found in the first script, relying on both scripts sharing the same
    // text before the key.
    const std::string second_key = second.backend().page_scripts()[0].substr(at + 13, 32);
    // A call carrying another application's key gets no outcome at all, so wait yields none rather
    // than a rejection.
    EXPECT_EQ(wait(page.simulate_call("main", "take_pending_file", json::object(),
                                      {.key = second_key, .document = std::nullopt})),
              std::nullopt);
  });
}

}  // namespace
}  // namespace pexo::bridge_test
