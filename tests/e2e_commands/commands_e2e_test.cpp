// The real program: the page on the development origin calls the direct commands and sees
// their effects; other origins, in the window or in a frame, get nothing through.
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "commands_fixture.hpp"
#include "recording_handler.hpp"

namespace pexo::e2e_commands {
namespace {

using nlohmann::json;

// The answer body for a refused call: `ok` false and the error text exactly as given.
json refused(const std::string& text) {
  return json{{"ok", false}, {"error", text}};
}

// The parts of a result that do not vary from run to run.
json outcome(json result) {
  // Timing and the step id change from call to call; removing them lets whole answers be compared
  // with `==`.
  result.erase("ms");
  result.erase("id");
  return result;
}

TEST_F(CommandsEndToEnd, DashboardCallsTheDirectCommandsAndSeesTheirEffects) {
  const TempHome files;
  const auto pending = files.files() / "pending file.txt";
  const auto note = files.files() / "note.txt";
  std::ofstream(pending) << "pending";
  std::ofstream(note, std::ios::binary) << "first line\n";
  // The path given on the command line becomes the pending file that the page can take.
  auto started = start_on_dashboard({.args = {pending.string()}});
  ASSERT_TRUE(started);
  auto& program = *started->process;

  EXPECT_EQ(outcome(call("take_pending_file")), (json{{"ok", true}, {"value", pending.string()}}));
  // The pending file can be taken only once; the second take returns null.
  EXPECT_EQ(outcome(call("take_pending_file")), (json{{"ok", true}, {"value", nullptr}}));

  // The size is the 11 bytes written above, and the name is the last part of the path.
  EXPECT_EQ(
      outcome(call("read_local_file", {{"path", note.string()}})),
      (json{{"ok", true},
            {"value", {{"name", "note.txt"}, {"size", 11}, {"base64", "Zmlyc3QgbGluZQo="}}}}));
  const std::string missing = (files.files() / "missing.txt").string();
  // The refusal text ends with the system's error string for a missing file.
  EXPECT_EQ(outcome(call("read_local_file", {{"path", missing}})),
            refused("파일을 열 수 없습니다: No such file or directory"));

  // The title the window manager reads.
  EXPECT_EQ(outcome(call("set_window_title", {{"title", "  분기 보고서 \n"}})),
            (json{{"ok", true}, {"value", nullptr}}));
  // The title is trimmed of surrounding whitespace, including the newline, and the program name is
  // added after a dash.
  EXPECT_EQ(wait_title(started->window, "분기 보고서 — Pexo Ravude", 5s),
            "분기 보고서 — Pexo Ravude");
  // A title of whitespace only leaves just the program name.
  EXPECT_EQ(outcome(call("set_window_title", {{"title", " "}})),
            (json{{"ok", true}, {"value", nullptr}}));
  EXPECT_EQ(wait_title(started->window, "Pexo Ravude", 5s), "Pexo Ravude");

  // Arguments are judged before any dialog.
  EXPECT_EQ(outcome(call("save_local_file", {{"base64Data", 12}, {"suggestedName", "a.txt"}})),
            refused("invalid args `base64Data` for command `save_local_file`: invalid type: "
                    "integer `12`, expected a string"));
  // The arguments are checked by type before any dialog opens: here a string is passed where a
  // sequence is expected.
  EXPECT_EQ(outcome(call("open_local_file", {{"filters", "txt"}})),
            refused("invalid args `filters` for command `open_local_file`: invalid type: string "
                    "\"txt\", expected a sequence"));
  // Command names are matched with case, so a capitalised name counts as an unknown command and is
  // refused.
  EXPECT_EQ(outcome(call("Set_window_title", {{"title", "x"}})),
            refused("Command Set_window_title not allowed by ACL"));
  // None of the refused calls opened a dialog: the program still has just its main window.
  EXPECT_EQ(display_->windows_of(program.pid()).size(), 1U);

  // The cookie is stored and the window goes to the dashboard, where the page
  // sees it; the call's own answer goes with the document it leaves.
  const std::size_t before = server_->report_count();
  (void)call_later("set_session_cookie", {{"token", "se\"cret-token"}});
  // `call_later` is used because the page that made the call is replaced by the reload. Success is
  // shown by a new load report after `before`.
  const auto reloaded = server_->wait_report(
      [](const json& r) { return r.value("kind", "") == "load"; }, start_timeout, before);
  ASSERT_TRUE(reloaded) << program.output();
  EXPECT_EQ((*reloaded)["href"], development_page);
  // The stored cookie holds the token without the double quote that was sent.
  EXPECT_EQ((*reloaded)["cookie"], "better-auth.session_token=secret-token");

  close_and_expect_exit_zero(program, started->window);
  const std::string output = program.output();
  EXPECT_NE(output.find("[pexo] read_local_file: " + note.string() + "\n"), std::string::npos)
      << output;
  EXPECT_NE(output.find("[pexo] read_local_file: " + missing + "\n"), std::string::npos) << output;
  // The token itself must never show up in the program's output.
  EXPECT_EQ(output.find("secret-token"), std::string::npos) << output;
}

TEST_F(CommandsEndToEnd, OpenExternalReachesTheDefaultHandlerOrSaysWhyNot) {
  std::optional<RecordingHandler> handler;
  auto started = start_on_dashboard({.prepare = [&](const TempHome& home) {
    handler.emplace(home.data(), home.config(), home.files() / "handled");
  }});
  ASSERT_TRUE(started);
  auto& program = *started->process;

  const std::string address = "https://example.invalid/a%20b?q=1#top";
  EXPECT_EQ(outcome(call("open_external", {{"url", address}})),
            (json{{"ok", true}, {"value", nullptr}}));
  // The recording handler saw exactly one call, with the address unchanged, percent escape and
  // fragment included.
  EXPECT_EQ(handler->handled(1, 10s), std::vector<std::string>{address});

  // The exact error text depends on the system, so the test only checks that it is not empty and
  // that it matches the logged line.
  const json failed = call("open_external", {{"url", "x-pexo-nothing:1"}});
  ASSERT_EQ(failed.value("ok", true), false) << failed;
  const std::string reason = failed.value("error", "");
  EXPECT_FALSE(reason.empty());

  close_and_expect_exit_zero(program, started->window);
  const std::string output = program.output();
  EXPECT_NE(
      output.find("[pexo] open_external requested: " + address + "\n[pexo] open_external ok\n"),
      std::string::npos)
      << output;
  EXPECT_NE(output.find("[pexo] open_external requested: x-pexo-nothing:1\n"
                        "[pexo] open_external failed: " +
                        reason + "\n"),
            std::string::npos)
      << output;
  // A short second wait still finds only one call: the failed scheme never reached the handler.
  EXPECT_EQ(handler->handled(2, 300ms).size(), 1U);
}

// A local file or folder named by its absolute path opens with the program
// its type is associated with.
TEST_F(CommandsEndToEnd, OpenExternalOpensLocalFilesAndFoldersByTheirPath) {
  std::optional<RecordingHandler> handler;
  auto started = start_on_dashboard({.prepare = [&](const TempHome& home) {
    handler.emplace(home.data(), home.config(), home.files() / "handled");
  }});
  ASSERT_TRUE(started);
  const auto folder = home().files() / "a folder";
  std::filesystem::create_directories(folder);
  const auto document = folder / "notes 1.txt";
  std::ofstream(document) << "plain text\n";

  // A file and a folder go through the same command; each must succeed, in this order.
  for (const auto& path : {document, folder}) {
    EXPECT_EQ(outcome(call("open_external", {{"url", path.string()}})),
              (json{{"ok", true}, {"value", nullptr}}))
        << path;
  }
  // The system hands a local file's program its path, as a desktop would.
  EXPECT_EQ(handler->handled(2, 10s),
            (std::vector<std::string>{document.string(), folder.string()}));
  close_and_expect_exit_zero(*started->process, started->window);
}

TEST_F(CommandsEndToEnd, APageOnAnotherLoopbackPortIsRefused) {
  // Port 3001 is also on loopback, but it is a different origin from the development page.
  PageServer other(3001);
  ASSERT_TRUE(other.listening()) << "127.0.0.1:3001 is taken";
  auto program = start({.app_url = "http://localhost:3001"});
  const auto loaded = wait_load(other, "http://localhost:3001/dashboard");
  ASSERT_TRUE(loaded) << program->output();
  const auto window = wait_new_window(*program, {}, 10s);
  ASSERT_TRUE(window);

  EXPECT_EQ(outcome(call_on(other, "save_local_file",
                            {{"base64Data", "aGk="}, {"suggestedName", "a.txt"}})),
            refused("Command save_local_file not allowed by ACL"));
  EXPECT_EQ(outcome(call_on(other, "take_pending_file", json::object())),
            refused("Command take_pending_file not allowed by ACL"));
  EXPECT_EQ(outcome(call_on(other, "set_window_title", {{"title", "other port"}})),
            refused("Command set_window_title not allowed by ACL"));
  // Gives a wrongly opened dialog time to appear before the windows are counted.
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(display_->windows_of(program->pid()).size(), 1U);  // no dialog
  EXPECT_EQ(display_->title(*window), "Pexo Ravude");
  close_and_expect_exit_zero(*program, *window);
  // Refused calls leave nothing in the program's `[pexo]` log.
  EXPECT_EQ(program->output().find("[pexo] "), std::string::npos) << program->output();
}

TEST_F(CommandsEndToEnd, AFrameOfAnotherOriginCannotGetACallThrough) {
  PageServer frames(3001);
  ASSERT_TRUE(frames.listening()) << "127.0.0.1:3001 is taken";
  auto started = start_on_dashboard();
  ASSERT_TRUE(started);
  auto& program = *started->process;

  // The top page embeds a frame from the other origin; the frame's server then reports what it
  // could reach.
  ASSERT_EQ(
      outcome(server_->run({{"do", "frame"}, {"src", "http://127.0.0.1:3001/frame"}}, call_timeout)
                  .value_or(json())),
      (json{{"ok", true}}));
  const auto seen = frames.wait_report([](const json& r) { return r.value("kind", "") == "frame"; },
                                       start_timeout);
  ASSERT_TRUE(seen) << program.output();
  // The frame gets no bridge of its own, and the browser blocks it from reading its parent's
  // bridge.
  EXPECT_EQ((*seen)["ownBridge"], "undefined") << *seen;
  EXPECT_EQ((*seen)["parentBridge"], "blocked: SecurityError") << *seen;
  // Whatever the frame posts to the message handler is dropped unanswered.
  for (const char* attempt : {"noKey", "announce", "madeUpKey"}) {
    // The frame reports only the attempts it made; missing ones are skipped.
    if (!seen->contains(attempt)) continue;
    const std::string result = (*seen)[attempt];
    EXPECT_TRUE(result == "resolved undefined" || result == "no answer")
        << attempt << ": " << result;
  }
  // None of the frame's attempts reached the window title.
  EXPECT_EQ(display_->title(started->window), "Pexo Ravude");

  // The top frame's calls still go through.
  EXPECT_EQ(outcome(call("set_window_title", {{"title", "top"}})),
            (json{{"ok", true}, {"value", nullptr}}));
  EXPECT_EQ(wait_title(started->window, "top — Pexo Ravude", 5s), "top — Pexo Ravude");
  close_and_expect_exit_zero(program, started->window);
}

}  // namespace
}  // namespace pexo::e2e_commands
