// The two dialog commands with a session in place, through the real GTK dialogs: the lines
// they write have their known forms, and the token stays in the cookie store alone.
#include <algorithm>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "diagnostic_lines.hpp"
#include "secrets_fixture.hpp"

namespace pexo::e2e_secrets {
namespace {

using e2e_commands::call_timeout;
using nlohmann::json;
using namespace std::chrono_literals;

class DialogSecrets : public SecretsEndToEnd {
 protected:
  bool is_open(e2e::ProgramProcess& program, unsigned long window) {
    const auto windows = display_->windows_of(program.pid());
    return std::find(windows.begin(), windows.end(), window) != windows.end();
  }

  // Answers the dialog the page's last step opened as a user does: the path
  // typed into its location box and Return.
  void choose(e2e::ProgramProcess& program, unsigned long main_window, bool open_dialog,
              const std::string& path) {
    const auto dialog = wait_new_window(program, {main_window}, 20s);
    ASSERT_TRUE(dialog) << "no dialog\n" << program.output();
    // A slow start can lose the first keys to a widget still being set up.
    for (int attempt = 0; attempt < 3 && is_open(program, *dialog); ++attempt) {
      if (attempt > 0) std::cout << "[ note     ] the dialog is typed into again\n";
      if (open_dialog) {
        press(*dialog, {"key", "--clearmodifiers", "ctrl+l"});
        std::this_thread::sleep_for(300ms);
      }
      press(*dialog, {"key", "--clearmodifiers", "ctrl+a", "type", "--delay", "5", path});
      std::this_thread::sleep_for(300ms);  // the location box completes as it goes
      press(*dialog, {"key", "--clearmodifiers", "Return"});
      const auto deadline = std::chrono::steady_clock::now() + 10s;
      while (is_open(program, *dialog) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(50ms);
      }
    }
    EXPECT_FALSE(is_open(program, *dialog)) << "the dialog took no answer";
  }
};

TEST_F(DialogSecrets, SaveAndOpenWithASessionInPlace) {
  auto started = start_on_dashboard();
  ASSERT_TRUE(started);
  auto& program = *started->process;
  set_cookie(program);
  if (HasFatalFailure()) return;
  const std::string target = (home().files() / "report 1.txt").string();

  const int save =
      call_later("save_local_file", {{"base64Data", "cmVwb3J0Cg=="}, {"suggestedName", "r.txt"}});
  choose(program, started->window, false, target);
  EXPECT_EQ(outcome(server_->wait_result(save, call_timeout).value_or(json())),
            (json{{"ok", true}, {"value", target}}));
  const int open = call_later("open_local_file", {{"filters", {"txt"}}});
  choose(program, started->window, true, target);
  EXPECT_EQ(outcome(server_->wait_result(open, call_timeout).value_or(json())),
            (json{{"ok", true},
                  {"value", {{"name", "report 1.txt"}, {"size", 7}, {"base64", "cmVwb3J0Cg=="}}}}));

  close_and_expect_exit_zero(program, started->window);
  const std::string output = program.output();
  expect_clean_output(output);
  EXPECT_EQ(diagnostic_lines(output), (std::vector<std::string>{
                                          "[pexo] save_local_file: " + target,
                                          "[pexo] open_local_file: " + target,
                                      }))
      << output;
  expect_token_only_in_the_store();
}

}  // namespace
}  // namespace pexo::e2e_secrets
