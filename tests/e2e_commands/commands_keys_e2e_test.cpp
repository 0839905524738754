// The real program with the real GTK file dialogs, driven by key presses: a save, an open
// and a cancel; a 50 MB file read and saved back; and the example dashboard.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "accessible_documents.hpp"
#include "commands_fixture.hpp"

namespace pexo::e2e_commands {
namespace {

using nlohmann::json;

std::string read_whole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class DialogsEndToEnd : public CommandsEndToEnd {
 protected:
  enum class Kind { save, open };

  // Waits for the dialog that the page's last step opens and answers it as a
  // user does: the path typed in and Return, or Escape when `path` is empty.
  void answer_dialog(e2e::ProgramProcess& program, unsigned long main_window, Kind kind,
                     const std::string& path, std::chrono::milliseconds appear_within = 20s) {
    const auto dialog = wait_new_window(program, {main_window}, appear_within);
    ASSERT_TRUE(dialog) << "no dialog\n" << program.output();
    // The main window stays usable while the dialog is open.
    EXPECT_EQ(call("take_pending_file").value("ok", false), true);
    if (path.empty()) {
      press(*dialog, {"key", "--clearmodifiers", "Escape"});
      return;
    }
    // A slow start can lose the first keys to a widget still being set up:
    // the dialog that is still there is typed into again.
    for (int attempt = 0; attempt < 3 && is_open(program, *dialog); ++attempt) {
      if (attempt > 0) {
        std::cout << "[ note     ] the " << (kind == Kind::open ? "open" : "save")
                  << " dialog is typed into again\n";
      }
      if (kind == Kind::open) {
        // Ctrl+L opens the location box; the file list would take the keys.
        press(*dialog, {"key", "--clearmodifiers", "ctrl+l"});
        std::this_thread::sleep_for(300ms);
      }
      // The save dialog's name box has the focus, holding the suggested name.
      press(*dialog, {"key", "--clearmodifiers", "ctrl+a", "type", "--delay", "5", path});
      // The location box completes what was typed as it goes; Return only
      // once it has caught up.
      std::this_thread::sleep_for(300ms);
      press(*dialog, {"key", "--clearmodifiers", "Return"});
      const auto deadline = std::chrono::steady_clock::now() + 10s;
      while (is_open(program, *dialog) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(50ms);
      }
    }
    EXPECT_FALSE(is_open(program, *dialog)) << "the dialog took no answer";
  }

  bool is_open(e2e::ProgramProcess& program, unsigned long window) {
    const auto windows = display_->windows_of(program.pid());
    return std::find(windows.begin(), windows.end(), window) != windows.end();
  }
};

TEST_F(DialogsEndToEnd, SaveOpenAndCancelThroughTheRealDialogs) {
  auto started = start_on_dashboard();
  ASSERT_TRUE(started);
  auto& program = *started->process;
  const std::string target = (home().files() / "saved report.txt").string();

  const int save = call_later("save_local_file",
                              {{"base64Data", "aGVsbG8sIGRpYWxvZwo="}, {"suggestedName", "r.txt"}});
  answer_dialog(program, started->window, Kind::save, target);
  const auto saved = server_->wait_result(save, call_timeout);
  ASSERT_TRUE(saved) << program.output();
  EXPECT_EQ((*saved)["value"], target) << *saved;
  EXPECT_EQ(read_whole(target), "hello, dialog\n");

  const int open = call_later("open_local_file", {{"filters", {"TXT"}}});
  answer_dialog(program, started->window, Kind::open, target);
  const auto opened = server_->wait_result(open, call_timeout);
  ASSERT_TRUE(opened) << program.output();
  EXPECT_EQ((*opened)["value"],
            (json{{"name", "saved report.txt"}, {"size", 14}, {"base64", "aGVsbG8sIGRpYWxvZwo="}}))
      << *opened;

  const int cancelled =
      call_later("save_local_file", {{"base64Data", "not base64"}, {"suggestedName", "c.txt"}});
  answer_dialog(program, started->window, Kind::save, "");
  const auto nothing = server_->wait_result(cancelled, call_timeout);
  ASSERT_TRUE(nothing) << program.output();
  EXPECT_EQ((*nothing)["ok"], true);
  EXPECT_EQ((*nothing)["value"], nullptr);

  close_and_expect_exit_zero(program, started->window);
  const std::string output = program.output();
  const auto saved_line = output.find("[pexo] save_local_file: " + target + "\n");
  const auto opened_line = output.find("[pexo] open_local_file: " + target + "\n");
  EXPECT_NE(saved_line, std::string::npos) << output;
  EXPECT_NE(opened_line, std::string::npos) << output;
  EXPECT_LT(saved_line, opened_line);
  EXPECT_EQ(output.find("c.txt"), std::string::npos) << output;
}

TEST_F(DialogsEndToEnd, FiftyMegabytesReadAndSavedBackByteExact) {
  constexpr std::size_t size = 52'428'800;
  const TempHome files;
  const auto source = files.files() / "big.bin";
  {
    std::string bytes(size, '\0');
    std::mt19937_64 random(7);
    for (std::size_t i = 0; i < size; i += 8) {
      const std::uint64_t word = random();
      for (std::size_t b = 0; b < 8 && i + b < size; ++b) {
        bytes[i + b] = static_cast<char>(word >> (8 * b));
      }
    }
    std::ofstream(source, std::ios::binary) << bytes;
  }
  auto started = start_on_dashboard();
  ASSERT_TRUE(started);
  auto& program = *started->process;

  const auto small = server_->run({{"do", "roundTrips"},
                                   {"command", "take_pending_file"},
                                   {"args", json::object()},
                                   {"count", 200}},
                                  60s);
  ASSERT_TRUE(small && (*small)["ok"] == true) << small.value_or(json()) << program.output();

  const std::string target = (home().files() / "back.bin").string();
  const int step = server_->send(
      {{"do", "readAndSaveBack"}, {"path", source.string()}, {"suggestedName", "back.bin"}});
  answer_dialog(program, started->window, Kind::save, target, 120s);
  const auto result = server_->wait_result(step, 120s);
  ASSERT_TRUE(result) << program.output();
  ASSERT_EQ((*result)["ok"], true) << *result;
  EXPECT_EQ((*result)["keys"], (json{"base64", "name", "size"}));
  EXPECT_EQ((*result)["name"], "big.bin");
  EXPECT_EQ((*result)["size"], size);
  EXPECT_EQ((*result)["base64Length"], (size + 2) / 3 * 4);
  EXPECT_EQ((*result)["saved"]["value"], target) << (*result)["saved"];
  EXPECT_EQ(std::filesystem::file_size(target), size);
  EXPECT_TRUE(read_whole(target) == read_whole(source)) << "the saved file differs";

  std::cout << "[ figures  ] small call round trip, page to page: "
            << (*small)["totalMs"].get<double>() / 200.0 << " ms on average over 200 calls "
            << "(median " << (*small)["medianMs"].get<double>() << " ms, slowest "
            << (*small)["maxMs"].get<double>() << " ms)\n"
            << "[ figures  ] 50 MB read_local_file, page to page: "
            << (*result)["readMs"].get<double>() << " ms\n";
  close_and_expect_exit_zero(program, started->window);
}

// The example of examples/dashboard, served as the run command serves it, answers
// from the shell: its first button, pressed from the keyboard, takes the pending file.
TEST_F(DialogsEndToEnd, ExampleDashboardShowsTheShellsAnswers) {
  server_.reset();  // the example's own server takes the port
  const TempHome files;
  const auto pending = files.files() / "example.txt";
  std::ofstream(pending) << "x";
  e2e::ProgramProcess example(
      "/usr/bin/python3", {std::string(PEXO_SOURCE_DIR) + "/examples/dashboard/serve.py", "3000"},
      {{"PATH", std::getenv("PATH") != nullptr ? std::getenv("PATH") : "/usr/bin:/bin"}});
  ASSERT_TRUE(example.started());

  homes_.push_back(std::make_unique<TempHome>());
  const e2e::SessionBus bus((homes_.back()->root() / "runtime").string());
  ASSERT_FALSE(bus.address().empty()) << bus.output();
  const e2e::AccessibleDocuments documents(bus.address());
  // The server is up once something answers on the port; the program retries nothing.
  for (int i = 0; i < 200; ++i) {
    e2e::ProgramProcess probe(
        "/usr/bin/python3",
        {"-c", "import socket; socket.create_connection(('127.0.0.1', 3000), 1)"}, {});
    const auto status = probe.wait_exit(5s);
    if (status && status->exited && status->code == 0) break;
    std::this_thread::sleep_for(25ms);
  }
  auto program = start({.args = {pending.string()}, .session_bus = bus.address()});
  const auto window = wait_new_window(*program, {}, start_timeout);
  ASSERT_TRUE(window) << program->output();

  // What the example's page shows, through the accessibility tree.
  const auto page_text = [&] {
    for (const e2e::DocumentView& doc : documents.of(program->pid())) {
      if (doc.uri == development_page) return doc.text;
    }
    return std::string();
  };
  const auto wait_text = [&](const std::string& wanted) {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    std::string text = page_text();
    while (text.find(wanted) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(100ms);
      text = page_text();
    }
    return text;
  };
  ASSERT_NE(wait_text("Pexo Ravude example dashboard").find("take_pending_file"), std::string::npos)
      << program->output();
  // The first control of the page is the take_pending_file button.
  press(*window, {"key", "--clearmodifiers", "Tab", "Return"});
  const std::string shown = "take_pending_file {} → \"" + pending.string() + "\"";
  EXPECT_NE(wait_text(shown).find(shown), std::string::npos) << page_text();
  close_and_expect_exit_zero(*program, *window);
}

}  // namespace
}  // namespace pexo::e2e_commands
