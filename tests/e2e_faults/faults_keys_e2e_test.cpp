// The real program when its page goes away under it: reloaded by the menu while a dialog
// is open, or its web process killed. The shell stays up, the page comes back, and the
// window still closes with 0. Key presses go to the windows, so these hold the focus.
#include <signal.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "faults_fixture.hpp"

namespace pexo::e2e_faults {
namespace {

using e2e_commands::call_timeout;
using nlohmann::json;

class FaultsKeysEndToEnd : public FaultsEndToEnd {
 protected:
  bool is_open(e2e::ProgramProcess& program, unsigned long window) {
    const auto windows = display_->windows_of(program.pid());
    return std::find(windows.begin(), windows.end(), window) != windows.end();
  }

  // Types `path` into the save dialog's name box and presses Return, again
  // when a dialog still being set up lost the keys.
  void save_as(e2e::ProgramProcess& program, unsigned long dialog, const std::string& path) {
    for (int attempt = 0; attempt < 3 && is_open(program, dialog); ++attempt) {
      press(dialog, {"key", "--clearmodifiers", "ctrl+a", "type", "--delay", "5", path});
      std::this_thread::sleep_for(300ms);
      press(dialog, {"key", "--clearmodifiers", "Return"});
      const auto deadline = std::chrono::steady_clock::now() + 10s;
      while (is_open(program, dialog) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(50ms);
      }
    }
    EXPECT_FALSE(is_open(program, dialog)) << "the dialog took no answer";
  }

  void expect_the_page_answers() {
    const json answer = call("set_window_title", {{"title", "back"}});
    EXPECT_EQ(answer.value("ok", false), true) << answer;
  }
};

std::string read_whole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST_F(FaultsKeysEndToEnd, AReloadWhileADialogIsOpenSendsItsAnswerNowhere) {
  auto started = start_on_dashboard();
  ASSERT_TRUE(started);
  auto& program = *started->process;
  const std::string target = (home().files() / "after reload.txt").string();

  (void)call_later("save_local_file", {{"base64Data", "YWJj"}, {"suggestedName", "r.txt"}});
  const auto dialog = wait_new_window(program, {started->window}, 20s);
  ASSERT_TRUE(dialog) << "no dialog\n" << program.output();

  // The menu's reload: the document that made the call goes, the dialog stays.
  const std::size_t reports = server_->report_count();
  press(started->window, {"key", "--clearmodifiers", "ctrl+r"});
  ASSERT_TRUE(wait_dashboard_load(reports)) << program.output();
  ASSERT_TRUE(is_open(program, *dialog));

  // The save is done; its answer has no document to go to.
  save_as(program, *dialog, target);
  ASSERT_TRUE(program.wait_output("[pexo] save_local_file: " + target + "\n", 10s))
      << program.output();
  EXPECT_EQ(read_whole(target), "abc");
  expect_the_page_answers();

  close_and_expect_exit_zero(program, started->window);
}

TEST_F(FaultsKeysEndToEnd, AKilledWebProcessLeavesTheShellUpAndTheMenusReloadBringsThePageBack) {
  auto started = start_on_dashboard();
  ASSERT_TRUE(started);
  auto& program = *started->process;
  const auto killed = web_process(program, 10s);
  ASSERT_TRUE(killed);
  // A dialog call under way when the page dies, answered afterwards.
  (void)call_later("save_local_file", {{"base64Data", "YWJj"}, {"suggestedName", "gone.txt"}});
  const auto dialog = wait_new_window(program, {started->window}, 20s);
  ASSERT_TRUE(dialog) << "no dialog\n" << program.output();

  ASSERT_EQ(::kill(*killed, SIGKILL), 0);
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < deadline &&
         !descendants_named(program.pid(), web_process_name).empty()) {
    std::this_thread::sleep_for(50ms);
  }
  ASSERT_TRUE(descendants_named(program.pid(), web_process_name).empty());
  display_->request_close(*dialog);  // cancelled: a null answer for a page that is gone
  std::this_thread::sleep_for(500ms);
  ASSERT_FALSE(program.poll_exit()) << program.output();
  ASSERT_TRUE(is_open(program, started->window));

  const std::size_t reports = server_->report_count();
  press(started->window, {"key", "--clearmodifiers", "ctrl+r"});
  ASSERT_TRUE(wait_dashboard_load(reports)) << "the reload brought no page back\n"
                                            << program.output();
  const auto revived = web_process(program, 10s);
  ASSERT_TRUE(revived);
  EXPECT_NE(*revived, *killed);
  expect_the_page_answers();
  EXPECT_EQ(wait_title(started->window, "back — Pexo Ravude", 5s), "back — Pexo Ravude");

  close_and_expect_exit_zero(program, started->window);
  EXPECT_EQ(program.output().find("[pexo] save_local_file"), std::string::npos);
}

}  // namespace
}  // namespace pexo::e2e_faults
