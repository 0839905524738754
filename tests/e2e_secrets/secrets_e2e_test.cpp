// The session token the page hands to set_session_cookie: the webview's cookie store keeps
// it, in a folder only the user can enter, and nothing else the program writes holds it —
// no diagnostic line, no crash report, no other file. Every diagnostic line has a known form.
#include <signal.h>

#include <fstream>
#include <string>
#include <vector>

#include "diagnostic_lines.hpp"
#include "recording_handler.hpp"
#include "secrets_fixture.hpp"
#include "token_scan.hpp"

namespace pexo::e2e_secrets {
namespace {

using e2e_commands::call_timeout;
using e2e_commands::development_page;
using e2e_commands::start_timeout;
using nlohmann::json;
using namespace std::chrono_literals;

class SessionToken : public SecretsEndToEnd {
 protected:
  // The call's answer once the dialog it opened has been closed, as a window
  // manager's close button does.
  json cancelled_by_closing(e2e::ProgramProcess& program, unsigned long main_window,
                            std::string command, json args) {
    const int id = call_later(std::move(command), std::move(args));
    const auto dialog = wait_new_window(program, {main_window}, 20s);
    if (!dialog) {
      ADD_FAILURE() << "no dialog\n" << program.output();
      return {};
    }
    display_->request_close(*dialog);
    return outcome(server_->wait_result(id, call_timeout).value_or(json()));
  }
};

TEST_F(SessionToken, EveryCommandAndTheTokenOnlyInTheCookieStore) {
  const e2e_commands::TempHome files;
  const auto pending = files.files() / "pending.txt";
  const auto note = files.files() / "note.txt";
  const std::string missing = (files.files() / "missing.txt").string();
  std::ofstream(pending) << "pending";
  std::ofstream(note, std::ios::binary) << "first line\n";
  std::optional<e2e_commands::RecordingHandler> handler;
  auto started = start_on_dashboard(
      {.args = {pending.string()}, .prepare = [&](const e2e_commands::TempHome& h) {
         handler.emplace(h.data(), h.config(), h.files() / "handled");
       }});
  ASSERT_TRUE(started);
  auto& program = *started->process;
  const std::string address = "https://example.invalid/report?id=1";

  // Every command once before the cookie is set and once after it, so that
  // nothing done with a session in place writes it out.
  std::vector<std::string> expected_lines;
  std::string failed_reason;
  for (const bool with_session : {false, true}) {
    if (with_session) {
      set_cookie(program);
      if (HasFatalFailure()) return;
    }
    EXPECT_EQ(
        outcome(call("take_pending_file")),
        (json{{"ok", true}, {"value", with_session ? json(nullptr) : json(pending.string())}}));
    EXPECT_EQ(outcome(call("read_local_file", {{"path", note.string()}})).value("ok", false), true);
    EXPECT_EQ(outcome(call("read_local_file", {{"path", missing}})).value("ok", true), false);
    EXPECT_EQ(outcome(call("set_window_title", {{"title", "보고서"}})),
              (json{{"ok", true}, {"value", nullptr}}));
    EXPECT_EQ(outcome(call("open_external", {{"url", address}})),
              (json{{"ok", true}, {"value", nullptr}}));
    const json failed = outcome(call("open_external", {{"url", "x-pexo-nothing:1"}}));
    EXPECT_EQ(failed.value("ok", true), false) << failed;
    failed_reason = failed.value("error", "");
    EXPECT_EQ(cancelled_by_closing(program, started->window, "save_local_file",
                                   {{"base64Data", "aGk="}, {"suggestedName", "a.txt"}}),
              (json{{"ok", true}, {"value", nullptr}}));
    EXPECT_EQ(
        cancelled_by_closing(program, started->window, "open_local_file", {{"filters", {"txt"}}}),
        (json{{"ok", true}, {"value", nullptr}}));
    EXPECT_EQ(outcome(call("save_local_file", {{"base64Data", 1}, {"suggestedName", "a"}}))
                  .value("ok", true),
              false);
    expected_lines.insert(
        expected_lines.end(),
        {"[pexo] read_local_file: " + note.string(), "[pexo] read_local_file: " + missing,
         "[pexo] open_external requested: " + address, "[pexo] open_external ok",
         "[pexo] open_external requested: x-pexo-nothing:1",
         "[pexo] open_external failed: " + failed_reason});
  }
  EXPECT_EQ(handler->handled(2, 10s).size(), 2U);

  // Text from the page cannot start a line of its own.
  const std::string forged = "/nowhere\n[pexo] save_local_file: /forged\r\u2028[pexo] x";
  EXPECT_EQ(outcome(call("read_local_file", {{"path", forged}})).value("ok", true), false);
  expected_lines.push_back(
      "[pexo] read_local_file: /nowhere\\n[pexo] save_local_file: /forged\\r\\u{2028}[pexo] x");

  close_and_expect_exit_zero(program, started->window);
  const std::string output = program.output();
  expect_clean_output(output);
  EXPECT_EQ(diagnostic_lines(output), expected_lines) << output;
  expect_token_only_in_the_store();
}

TEST_F(SessionToken, ACrashAfterTheSessionIsSetReportsNoToken) {
  auto started = start_on_dashboard();
  ASSERT_TRUE(started);
  auto& program = *started->process;
  set_cookie(program);
  if (HasFatalFailure()) return;
  EXPECT_EQ(outcome(call("set_window_title", {{"title", "before the crash"}})),
            (json{{"ok", true}, {"value", nullptr}}));

  ASSERT_EQ(::kill(program.pid(), SIGABRT), 0);
  const auto status = program.wait_exit(30s);
  ASSERT_TRUE(status) << "still running after SIGABRT\n" << program.output();
  EXPECT_TRUE(status->signaled && status->signal == SIGABRT) << status->describe();
  const std::string output = program.output();
  expect_clean_output(output);
  expect_token_only_in_the_store();
}

}  // namespace
}  // namespace pexo::e2e_secrets
