// Messages a page can post that the page script would not: forged, stale, malformed.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "bridge_harness.hpp"
#include "framework/bridge/bridge_message.hpp"

namespace pexo::bridge_test {
namespace {

using nlohmann::json;

// Handler that counts its calls and resolves each one with its own command name, so a served call
// answers with the JSON string of that name, which is what resolved("\"take_pending_file\"") below
// expects.
struct Counted {
  int calls = 0;
  bool operator()(fw::Invoke& call) {
    ++calls;
    call.reply.resolve(call.command);
    return true;
  }
};

TEST(HostileMessages, WithoutTheKeyNothingRunsAndNothingIsAnswered) {
  // Must stay zero through every hostile message; it is checked again after run() returns, so a
  // handler call made while the app shuts down would also fail the test.
  int calls = 0;
  BridgeApp app(
      [&](fw::Invoke& call) {
        ++calls;
        call.reply.resolve(nullptr);
        return true;
      },
      {}, {"main", "other"});
  app.run([&](fw::headless::HeadlessBackend& page) {
    page.simulate_commit("main", std::string(development));
    // One call with the page's own key has to reach the handler; this shows the setup works, so
    // the zero count afterwards means refusal and not a bridge that never serves.
    page.simulate_call("main", "take_pending_file").wait();
    ASSERT_EQ(calls, 1);
    calls = 0;
    const std::string document = page.window("main")->document;
    // A key of the right length, 32 characters, but the wrong value, and after it an empty key:
    // neither may get any answer at all, not even a rejection.
    EXPECT_EQ(wait(page.simulate_call("main", "take_pending_file", json::object(),
                                      {.key = std::string(32, 'f'), .document = std::nullopt})),
              std::nullopt);
    EXPECT_EQ(wait(page.simulate_call("main", "take_pending_file", json::object(),
                                      {.key = "", .document = std::nullopt})),
              std::nullopt);
    // Raw texts with no usable key: a bare command name, a full call that lacks the "key" member,
    // a null key, 1 MiB of '{', and two bytes that cannot start valid UTF-8.
    const std::string unkeyed[] = {
        "take_pending_file",
        R"({"doc":")" + document + R"(","cmd":"take_pending_file","args":{}})",
        R"({"cmd":"take_pending_file","key":null})",
        std::string(1 << 20, '{'),
        "\xff\xfe",
    };
    for (const auto& text : unkeyed) {
      // Only the first 40 characters are printed, which keeps a failure in the 1 MiB case
      // readable.
      EXPECT_EQ(wait(page.simulate_message("main", text)), std::nullopt) << text.substr(0, 40);
    }
    // A window that has closed takes no calls.
    page.simulate_commit("other", std::string(development));
    page.simulate_user_close("other");
    EXPECT_EQ(wait(page.simulate_call("other", "take_pending_file")), std::nullopt);
  });
  EXPECT_EQ(calls, 0);
}

TEST(HostileMessages, MalformedCallsWithTheKeyAreRejectedAndTheLoopGoesOn) {
  BridgeApp app(Counted{});
  app.run([&](fw::headless::HeadlessBackend& page) {
    page.simulate_commit("main", std::string(development));
    // The real key is cut from the first page script: 13 is the length of "const key = '", and the
    // 32 characters after it are the key.
    page.simulate_call("main", "take_pending_file").wait();  // the commit has run
    const auto key = [&] {
      const std::string script = page.page_scripts().at(0);
      return script.substr(script.find("const key = '") + 13, 32);
    }();
    const std::string document = page.window("main")->document;
    // Message prefix with the right key and document id, left open so that each case adds its own
    // members and the closing brace.
    const std::string head = "{\"key\":\"" + key + "\",\"doc\":\"" + document + "\"";
    // Each case pairs a message with the start of the rejection it must get; JSON errors are
    // matched only up to "(at byte" because the byte offset differs from case to case.
    const std::pair<std::string, std::string> cases[] = {
        {head + R"(,"cmd":5,"args":{}})", "the command name is not a string"},
        {head + R"(,"cmd":"x","cmd":"y"})", "the message has the member \"cmd\" twice"},
        {head + ",\"cmd\":\"x\",\"args\":" + std::string(100'000, '[') + "}",
         "the arguments nest deeper than 128 levels"},
        {head + R"(,"cmd":"x","args":{"a":"\udc00"}})", "the message is not valid JSON (at byte"},
        {head + ",\"cmd\":\"x\",\"args\":\"\xed\xa0\x80\"}",
         "the message is not valid JSON (at byte"},
        {head + R"(,"cmd":"x","args":{"n":-1e999}})", "the message is not valid JSON (at byte"},
        {head + ",\"cmd\":\"x\"", "the message is not valid JSON (at byte"},
    };
    for (const auto& [text, reason] : cases) {
      const auto outcome = wait(page.simulate_message("main", text));
      // These messages carry the right key, so unlike the unkeyed ones above they must get an
      // answer, and that answer must be a rejection.
      ASSERT_TRUE(outcome) << text.substr(0, 120);
      EXPECT_EQ(outcome->kind, fw::PageAnswer::Kind::reject);
      EXPECT_TRUE(outcome->text.starts_with(reason)) << outcome->text;
    }
    // A 1 MB command name is refused by the tables, naming it whole.
    const std::string long_name(1 << 20, 'x');
    const auto refused = wait(page.simulate_call("main", long_name));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->text, "Command " + long_name + " not allowed by ACL");
    // The call the page script would send still works.
    EXPECT_EQ(wait(page.simulate_call("main", "take_pending_file")),
              resolved("\"take_pending_file\""));
  });
}

TEST(HostileMessages, ACallIsJudgedByTheDocumentThatMadeIt) {
  BridgeApp app(Counted{});
  app.run([&](fw::headless::HeadlessBackend& page) {
    const auto refused = rejected("Command take_pending_file not allowed by ACL");
    const auto served = resolved("\"take_pending_file\"");
    // Sends the call as coming from the given document id and leaves the key as the harness sets
    // it, so only the id decides which origin the call is judged by.
    const auto from = [&](const std::string& document) {
      return wait(page.simulate_call("main", "take_pending_file", json::object(),
                                     {.key = std::nullopt, .document = document}));
    };

    // A page on a foreign origin calls and navigates to the trusted origin at
    // once; its call arrives after the new page committed.
    page.simulate_commit("main", std::string(other_port));
    page.simulate_call("main", "take_pending_file").wait();  // the commit has run
    const std::string foreign = page.window("main")->document;
    page.simulate_commit("main", std::string(production));
    // As above, this call makes sure the production commit has been handled before its document id
    // is read.
    page.simulate_call("main", "take_pending_file").wait();
    const std::string trusted = page.window("main")->document;
    EXPECT_EQ(from(foreign), refused);
    EXPECT_EQ(from(trusted), served);

    // The other way round: the trusted page's late call keeps its own origin.
    page.simulate_commit("main", std::string(other_port));
    page.simulate_call("main", "take_pending_file").wait();
    // The window now shows the foreign origin, but the trusted document's call is still served
    // because its id stays bound to the address it was announced under.
    EXPECT_EQ(from(trusted), served);
    EXPECT_EQ(from(page.window("main")->document), refused);

    // An id no document of this window announced.
    EXPECT_EQ(from("document-never"), rejected("the calling document is not known to the bridge"));
  });
}

}  // namespace
}  // namespace pexo::bridge_test
