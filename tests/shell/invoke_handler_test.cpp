// The page's seven commands through the bridge on the headless backend: answers, errors,
// diagnostic lines, where each command runs, and dialogs that overlap.
#include "src/lib/invoke_handler.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <expected>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "shell_app.hpp"
#include "src/lib/commands/session_cookie.hpp"

namespace pexo::shell_test {
namespace {

using namespace std::chrono_literals;
using fw::dialog::FileChoice;
using fw::dialog::FileDialogOptions;
using nlohmann::json;

// Wraps a path as the plain-path form of a file-dialog answer, for queuing or for answering an
// open dialog.
FileChoice path_choice(const std::filesystem::path& path) {
  return FileChoice{FileChoice::Form::path, path.string()};
}

// The answer of a direct call, waited for.
std::pair<fw::ReplyValue, std::thread::id> wait_answer(DirectCall& call) {
  // A lost answer fails the test after 30 s instead of blocking; the error text and empty thread
  // id returned then fail later comparisons.
  if (call.answer.wait_for(30s) != std::future_status::ready) {
    ADD_FAILURE() << "no answer within 30 s";
    return {std::unexpected(std::string("(no answer)")), {}};
  }
  // get() consumes the future, so each DirectCall can be waited on only once.
  return call.answer.get();
}

// Each test starts from the default base address, whatever the surrounding environment sets.
class InvokeHandlerTest : public ::testing::Test {
 protected:
  // The default base address, whatever the environment of the test run.
  ScopedEnv app_url_{"PEXO_APP_URL", std::nullopt};
};

// A name is handled only when it equals one of the seven exactly: other case, surrounding spaces,
// shorter or longer forms, a trailing NUL, a plug-in prefix and a trailing newline all make it
// unknown. The length 18 keeps the NUL that a C string would cut off.
TEST_F(InvokeHandlerTest, OnlyTheSevenNamesWholeAndInTheirCaseAreHandled) {
  const std::vector<std::string> others = {"",
                                           "Take_pending_file",
                                           "TAKE_PENDING_FILE",
                                           "take_pending_file ",
                                           " take_pending_file",
                                           "take_pending",
                                           "take_pending_files",
                                           std::string("take_pending_file\0", 18),
                                           "plugin:shell|take_pending_file",
                                           "saveLocalFile",
                                           "open_local_file\n"};
  ShellApp app;
  app.run({.pending_file = "kept.txt"}, [&](ShellApp& shell) {
    for (const auto& name : others) {
      // The JSON dump shows NULs and newlines escaped in the trace.
      SCOPED_TRACE(json(name).dump());
      DirectCall call = shell.call_direct(name, json::object());
      // Not handled, with the reply left to the caller: the handler neither ran the command nor
      // answered it.
      EXPECT_FALSE(call.handled);
      EXPECT_TRUE(call.reply_left_with_caller);
    }
    // Nothing ran: the pending file is still there for the real name.
    DirectCall take = shell.call_direct("take_pending_file", json::object());
    EXPECT_TRUE(take.handled);
    EXPECT_FALSE(take.reply_left_with_caller);
    // The pending file from the run options comes back as a JSON string answer.
    EXPECT_EQ(wait_answer(take).first, fw::ReplyValue(json("kept.txt")));
  });
}

TEST_F(InvokeHandlerTest, TakePendingFileGivesThePathOnceThenNull) {
  ShellApp app;
  app.run({.pending_file = "문서 \"1\".hwp"}, [](ShellApp& shell) {
    EXPECT_EQ(shell.call("take_pending_file"), resolved(R"("문서 \"1\".hwp")"));
    // Arguments are ignored; the first call took the file, so every later call answers null.
    EXPECT_EQ(shell.call("take_pending_file", json{{"ignored", 1}}), resolved("null"));
    EXPECT_EQ(shell.call("take_pending_file"), resolved("null"));
  });
  // With no pending file even the first call answers null.
  ShellApp none;
  none.run({},
           [](ShellApp& shell) { EXPECT_EQ(shell.call("take_pending_file"), resolved("null")); });
}

TEST_F(InvokeHandlerTest, ArgumentsAreRejectedBeforeAnythingRuns) {
  struct Case {
    std::string command;
    json args;
    std::string text;
  };
  // Each rejection reads "invalid args `key` for command `name`: reason". Keys match
  // case-sensitively, so "URL" leaves url missing. In the save cases a wrongly typed base64Data is
  // named, while base64Data alone yields the missing suggestedName. Filters must be a sequence,
  // and each element a string.
  const std::vector<Case> cases = {
      {"read_local_file", json::object(),
       "invalid args `path` for command `read_local_file`: command read_local_file missing "
       "required key path"},
      {"read_local_file", json{{"path", nullptr}},
       "invalid args `path` for command `read_local_file`: invalid type: null, expected a string"},
      {"set_window_title", json{{"title", 5}},
       "invalid args `title` for command `set_window_title`: invalid type: integer `5`, expected "
       "a string"},
      {"open_external", json{{"URL", "https://example.com/"}},
       "invalid args `url` for command `open_external`: command open_external missing required "
       "key url"},
      {"set_session_cookie", json{{"token", json::array()}},
       "invalid args `token` for command `set_session_cookie`: invalid type: sequence, expected "
       "a string"},
      {"save_local_file", json{{"base64Data", 12}, {"suggestedName", "a.txt"}},
       "invalid args `base64Data` for command `save_local_file`: invalid type: integer `12`, "
       "expected a string"},
      {"save_local_file", json{{"base64Data", ""}},
       "invalid args `suggestedName` for command `save_local_file`: command save_local_file "
       "missing required key suggestedName"},
      {"open_local_file", json{{"filters", json::array({"docx", 1})}},
       "invalid args `filters` for command `open_local_file`: invalid type: integer `1`, "
       "expected a string"},
      {"open_local_file", json{{"filters", "docx"}},
       "invalid args `filters` for command `open_local_file`: invalid type: string \"docx\", "
       "expected a sequence"},
  };
  const StderrCapture stderr_lines;
  ShellApp app;
  // The launcher fails the test if reached, which shows bad open_external arguments never get to
  // the opener.
  app.run({.launcher = [](std::string_view) -> std::expected<void, fw::Error> {
            ADD_FAILURE() << "the opener was reached";
            return {};
          }},
          [&](ShellApp& shell) {
            for (const Case& c : cases) {
              SCOPED_TRACE(c.command + " " + c.args.dump());
              EXPECT_EQ(shell.call(c.command, c.args), rejected(c.text));
            }
          });
  // Nothing visible happened: no diagnostic line, no dialog, and no title or script on the main
  // window.
  EXPECT_TRUE(stderr_lines.pexo_lines().empty());
  EXPECT_TRUE(app.page().dialogs().empty());
  const auto record = app.page().window("main");
  ASSERT_TRUE(record);
  EXPECT_TRUE(record->titles.empty());
  EXPECT_TRUE(record->scripts.empty());
}

TEST_F(InvokeHandlerTest, ReadLocalFileAnswersTheRecordTextOrTheErrorAndLogsThePath) {
  const TempFolder folder;
  const auto file = folder.write("보고서.txt", "hello");
  const auto empty = folder.write("empty", "");
  const std::string missing = (folder.path() / "missing.txt").string();
  const StderrCapture stderr_lines;
  ShellApp app;
  app.run({}, [&](ShellApp& shell) {
    // Worked example: the 5-byte "hello" comes back with size 5 and base64 "aGVsbG8="; the empty
    // file gives size 0 and an empty base64 string.
    EXPECT_EQ(shell.call("read_local_file", json{{"path", file.string()}}),
              resolved(R"({"name":"보고서.txt","size":5,"base64":"aGVsbG8="})"));
    EXPECT_EQ(shell.call("read_local_file", json{{"path", empty.string()}}),
              resolved(R"({"name":"empty","size":0,"base64":""})"));
    // A missing file is rejected with the command's message followed by the system error text; a
    // folder gets a message of its own.
    EXPECT_EQ(shell.call("read_local_file", json{{"path", missing}}),
              rejected("파일을 열 수 없습니다: No such file or directory"));
    EXPECT_EQ(shell.call("read_local_file", json{{"path", folder.path().string()}}),
              rejected("파일이 아닙니다."));
  });
  // Each call logs its path, failing reads included, one line per call in call order.
  EXPECT_EQ(stderr_lines.pexo_lines(), (std::vector<std::string>{
                                           "[pexo] read_local_file: " + file.string(),
                                           "[pexo] read_local_file: " + empty.string(),
                                           "[pexo] read_local_file: " + missing,
                                           "[pexo] read_local_file: " + folder.path().string(),
                                       }));
}

TEST_F(InvokeHandlerTest, TextFromThePageCannotStartALogLineOfItsOwn) {
  const StderrCapture stderr_lines;
  ShellApp app;
  app.run({.launcher = [](std::string_view) -> std::expected<void, fw::Error> { return {}; }},
          [&](ShellApp& shell) {
            // The newline in the path is written as \n, so the injected "[pexo] save_local_file"
            // text stays inside the read line instead of starting one.
            EXPECT_EQ(shell.call("read_local_file",
                                 json{{"path", "/nothing\n[pexo] save_local_file: /etc/passwd"}}),
                      rejected("파일을 열 수 없습니다: No such file or directory"));
            // CR, LF, ESC, U+2028, U+0085 and tab all become escapes in the log, while the Hangul
            // letter is kept as is.
            EXPECT_EQ(shell.call("open_external",
                                 json{{"url",
                                       "https://a.example/\r\n[pexo] open_external ok\x1b[2K"
                                       "\u2028\u0085\t한"}}),
                      resolved("null"));
          });
  // The third line is the handler's own report after the launcher succeeded; the page's imitation
  // of it stays inside the second line.
  EXPECT_EQ(stderr_lines.pexo_lines(),
            (std::vector<std::string>{
                "[pexo] read_local_file: /nothing\\n[pexo] save_local_file: /etc/passwd",
                "[pexo] open_external requested: https://a.example/\\r\\n[pexo] open_external "
                "ok\\u{1b}[2K\\u{2028}\\u{85}\\t한",
                "[pexo] open_external ok",
            }));
}

TEST_F(InvokeHandlerTest, SetWindowTitleTrimsAndNamesTheProduct) {
  // Whitespace at both ends is trimmed, tabs, a newline and U+3000 included; a blank result gives
  // the product name alone, without the dash separator.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"보고서.docx", "보고서.docx — Pexo Ravude"},
      {"  \t 분기 보고\n\u3000", "분기 보고 — Pexo Ravude"},
      {"   ", "Pexo Ravude"},
      {"", "Pexo Ravude"},
  };
  ShellApp app;
  app.run({}, [&](ShellApp& shell) {
    for (const auto& [requested, title] : cases) {
      EXPECT_EQ(shell.call("set_window_title", json{{"title", requested}}), resolved("null"));
      EXPECT_EQ(shell.page().window("main")->title, title) << requested;
    }
    // A title change the platform refuses is answered with its text; the title stays.
    shell.page().fail_next(fw::headless::Operation::SetTitle, "the title cannot be set");
    EXPECT_EQ(shell.call("set_window_title", json{{"title", "새 제목"}}),
              rejected("the title cannot be set"));
    EXPECT_EQ(shell.page().window("main")->title, "Pexo Ravude");
  });
}

TEST_F(InvokeHandlerTest, SessionCookieScriptGoesToTheMainWindowAndTheTokenIsNeverLogged) {
  struct Case {
    std::optional<std::string> base;
    std::string token;
    std::string script;
  };
  // The first case's token loses its double quote in the script, and the unset base falls back to
  // the default address. A base ending in "/" is used as given with "/dashboard" appended, which
  // gives the doubled slash.
  const std::vector<Case> cases = {
      {std::nullopt, "tok\"en-1",
       "document.cookie = \"better-auth.session_token=token-1; Path=/; SameSite=Lax; "
       "Max-Age=2592000\"; window.location.href = \"http://localhost:3000/dashboard\";"},
      {"http://localhost:3000/", "",
       "document.cookie = \"better-auth.session_token=; Path=/; SameSite=Lax; "
       "Max-Age=2592000\"; window.location.href = \"http://localhost:3000//dashboard\";"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.base.value_or("(unset)"));
    // Each case gets its own base address, application and stderr capture.
    const ScopedEnv base("PEXO_APP_URL", c.base);
    const StderrCapture stderr_lines;
    ShellApp app;
    app.run({}, [&](ShellApp& shell) {
      EXPECT_EQ(shell.call("set_session_cookie", json{{"token", c.token}}), resolved("null"));
      // The second script's evaluation fails, so only the first script is recorded and the call is
      // rejected with the failure text.
      shell.page().fail_next(fw::headless::Operation::Eval, "the page is gone");
      EXPECT_EQ(shell.call("set_session_cookie", json{{"token", "second-secret"}}),
                rejected("the page is gone"));
    });
    const auto record = app.page().window("main");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->scripts, std::vector<std::string>{c.script});
    // The token must not reach stderr even on failure, and this command writes no diagnostic line
    // at all.
    EXPECT_EQ(stderr_lines.text().find("second-secret"), std::string::npos);
    EXPECT_TRUE(stderr_lines.pexo_lines().empty());
  }
}

TEST_F(InvokeHandlerTest, WithTheMainWindowGoneArgumentsStillComeFirst) {
  ShellApp app;
  app.run({}, [](ShellApp& shell) {
    // A second window keeps the loop running once the main window has closed.
    std::optional<fw::WebviewWindow> other;
    // The second window is created through on_main, on the main thread.
    shell.on_main([&] {
      fw::WindowSettings settings;
      settings.label = "other";
      settings.url = "about:blank";
      auto created = fw::WebviewWindow::create(shell.handle(), settings);
      ASSERT_TRUE(created) << created.error().message;
      other = *created;
    });
    ASSERT_TRUE(other);
    shell.page().simulate_user_close("main");
    // Closing completes asynchronously; the loop polls up to 500 times at 2 ms, about one second,
    // until the main window is gone.
    for (int i = 0; i < 500 && shell.handle().webview_window("main"); ++i) {
      std::this_thread::sleep_for(2ms);
    }
    ASSERT_FALSE(shell.handle().webview_window("main"));

    struct Case {
      std::string command;
      json args;
      fw::ReplyValue answer;
    };
    // Argument errors still come first; only well-formed window commands answer window_missing,
    // and take_pending_file answers null because no pending file was set here.
    const std::vector<Case> cases = {
        {"set_window_title", json::object(),
         std::unexpected(std::string("invalid args `title` for command `set_window_title`: "
                                     "command set_window_title missing required key title"))},
        {"set_window_title", json{{"title", "a"}}, std::unexpected(std::string("window_missing"))},
        {"set_session_cookie", json{{"token", nullptr}},
         std::unexpected(std::string("invalid args `token` for command `set_session_cookie`: "
                                     "invalid type: null, expected a string"))},
        {"set_session_cookie", json{{"token", "t"}},
         std::unexpected(std::string("window_missing"))},
        // The pending file does not need the window.
        {"take_pending_file", json::object(), json(nullptr)},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.command + " " + c.args.dump());
      // The call passes the other window, and the checks below show neither command fell back to
      // it: it gets no script and no title.
      DirectCall call = shell.call_direct(c.command, c.args, other);
      EXPECT_TRUE(call.handled);
      EXPECT_EQ(wait_answer(call).first, c.answer);
    }
    EXPECT_EQ(shell.page().window("other")->scripts, std::vector<std::string>{});
    EXPECT_EQ(shell.page().window("other")->titles, std::vector<std::string>{});
  });
}

TEST_F(InvokeHandlerTest, OpenExternalHandsTheTextOverUnchangedAndReportsTheOpenersFailure) {
  std::mutex mutex;
  std::vector<std::string> handed;
  const StderrCapture stderr_lines;
  ShellApp app;
  // The mutex guards `handed` between the launcher's writes and the read after run returns.
  app.run({.launcher = [&](std::string_view url) -> std::expected<void, fw::Error> {
            const std::lock_guard lock(mutex);
            handed.emplace_back(url);
            if (url.starts_with("x-nothing:")) {
              return std::unexpected(fw::Error{"no handler for x-nothing"});
            }
            return {};
          }},
          [](ShellApp& shell) {
            // The leading space, inner space, query and fragment reach the launcher unchanged, as
            // does the empty string below.
            EXPECT_EQ(shell.call("open_external", json{{"url", " https://a.example/b c?d#e"}}),
                      resolved("null"));
            EXPECT_EQ(shell.call("open_external", json{{"url", "x-nothing:1"}}),
                      rejected("no handler for x-nothing"));
            EXPECT_EQ(shell.call("open_external", json{{"url", ""}}), resolved("null"));
          });
  EXPECT_EQ(handed, (std::vector<std::string>{" https://a.example/b c?d#e", "x-nothing:1", ""}));
  // Each call logs a "requested" line with the text as given, then "ok", or "failed" with the
  // launcher's error, which is also the rejection text.
  EXPECT_EQ(stderr_lines.pexo_lines(),
            (std::vector<std::string>{
                "[pexo] open_external requested:  https://a.example/b c?d#e",
                "[pexo] open_external ok",
                "[pexo] open_external requested: x-nothing:1",
                "[pexo] open_external failed: no handler for x-nothing",
                "[pexo] open_external requested: ",
                "[pexo] open_external ok",
            }));
}

TEST_F(InvokeHandlerTest, SaveLocalFileWritesWhereTheUserChoseOrNothingOnCancel) {
  const TempFolder folder;
  const auto saved = folder.path() / "저장.txt";
  const auto untouched = folder.write("old.txt", "old content stays");
  const auto cancelled = folder.path() / "never.txt";
  const StderrCapture stderr_lines;
  ShellApp app;
  app.run({}, [&](ShellApp& shell) {
    auto& page = shell.page();
    // queue_file_answer supplies the answer for the next dialog; the chosen path, not the
    // suggested name, comes back as a JSON string.
    page.queue_file_answer(path_choice(saved));
    EXPECT_EQ(shell.call("save_local_file",
                         json{{"base64Data", "aGVsbG8gd29ybGQ="}, {"suggestedName", "보고서.txt"}}),
              resolved(json(saved.string()).dump()));
    // Cancelled: null, even for data that would not decode.
    page.queue_file_answer(std::nullopt);
    EXPECT_EQ(shell.call("save_local_file", json{{"base64Data", "@@"}, {"suggestedName", ""}}),
              resolved("null"));
    // The dialog comes first; the data is judged after the user has chosen.
    page.queue_file_answer(path_choice(untouched));
    // "aGk" fails to decode only after old.txt was chosen, and old.txt keeps its content.
    EXPECT_EQ(shell.call("save_local_file", json{{"base64Data", "aGk"}, {"suggestedName", "x"}}),
              rejected("데이터를 해독할 수 없습니다: Invalid padding"));
    // A file address the system gives is a path; one that names no local file is refused.
    page.queue_file_answer(FileChoice{FileChoice::Form::file_address,
                                      "file://" + (folder.path() / "%ED%8C%8C%EC%9D%BC").string()});
    // The percent-encoded address becomes a local path under the folder; empty data creates an
    // empty file there, as the checks after run confirm.
    EXPECT_EQ(shell.call("save_local_file", json{{"base64Data", ""}, {"suggestedName", "e"}}),
              resolved(json((folder.path() / "파일").string()).dump()));
    // An address with the host "server" names no local file and is refused before anything is
    // written.
    page.queue_file_answer(FileChoice{FileChoice::Form::file_address, "file://server/share/a"});
    EXPECT_EQ(shell.call("save_local_file", json{{"base64Data", ""}, {"suggestedName", "s"}}),
              rejected("경로를 확인할 수 없습니다: URL is not a valid path"));
  });
  EXPECT_EQ(read_whole(saved), "hello world");
  EXPECT_EQ(read_whole(untouched), "old content stays");
  EXPECT_FALSE(std::filesystem::exists(cancelled));
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "파일"));
  EXPECT_EQ(std::filesystem::file_size(folder.path() / "파일"), 0U);

  // Every call opened a save dialog, the cancelled and failing ones too, each with its own
  // suggested name and no filters.
  const auto dialogs = app.page().dialogs();
  ASSERT_EQ(dialogs.size(), 5U);
  const std::vector<std::string> names = {"보고서.txt", "", "x", "e", "s"};
  for (std::size_t i = 0; i < dialogs.size(); ++i) {
    const auto* options = std::get_if<FileDialogOptions>(&dialogs[i].options);
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(*options, (FileDialogOptions{FileDialogOptions::Kind::save, names[i], {}}));
  }
  // Only the two calls that wrote a file log a line; the cancel, the decode failure and the
  // refused address log none.
  EXPECT_EQ(
      stderr_lines.pexo_lines(),
      (std::vector<std::string>{"[pexo] save_local_file: " + saved.string(),
                                "[pexo] save_local_file: " + (folder.path() / "파일").string()}));
}

TEST_F(InvokeHandlerTest, OpenLocalFileShowsTheFilterAndAnswersTheRecord) {
  const TempFolder folder;
  const auto file = folder.write("Report.DOCX", "PK\x03\x04");
  const auto big = folder.path() / "big.bin";
  // The empty file is grown to 52,428,801 bytes, that is 50 × 1024 × 1024 + 1, without writing
  // data.
  std::filesystem::resize_file(folder.write("big.bin", ""), 52'428'801);
  const StderrCapture stderr_lines;
  ShellApp app;
  app.run({}, [&](ShellApp& shell) {
    auto& page = shell.page();
    page.queue_file_answer(path_choice(file));
    // The extensions appear in their given case under one filter group, and the 4-byte file comes
    // back with size 4.
    EXPECT_EQ(shell.call("open_local_file", json{{"filters", {"docx", "HWP"}}}),
              resolved(R"({"name":"Report.DOCX","size":4,"base64":"UEsDBA=="})"));
    page.queue_file_answer(std::nullopt);
    // An empty filter list gives a dialog with no filter group, and cancelling answers null.
    EXPECT_EQ(shell.call("open_local_file", json{{"filters", json::array()}}), resolved("null"));
    page.queue_file_answer(path_choice(big));
    // The oversized file is rejected yet its path is still logged, while the cancel logs nothing.
    EXPECT_EQ(shell.call("open_local_file", json{{"filters", json::array()}}),
              rejected("파일이 너무 큽니다. 최대 50MB까지 열 수 있습니다."));
  });
  const auto dialogs = app.page().dialogs();
  ASSERT_EQ(dialogs.size(), 3U);
  const std::vector<FileDialogOptions> expected = {
      {FileDialogOptions::Kind::open, "", {{"지원하는 파일", {"docx", "HWP"}}}},
      {FileDialogOptions::Kind::open, "", {}},
      {FileDialogOptions::Kind::open, "", {}},
  };
  for (std::size_t i = 0; i < dialogs.size(); ++i) {
    const auto* options = std::get_if<FileDialogOptions>(&dialogs[i].options);
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(*options, expected[i]) << i;
  }
  EXPECT_EQ(stderr_lines.pexo_lines(),
            (std::vector<std::string>{"[pexo] open_local_file: " + file.string(),
                                      "[pexo] open_local_file: " + big.string()}));
}

TEST_F(InvokeHandlerTest, DialogCommandsLeaveTheMainThreadAndAnswerFromTheirWorker) {
  const TempFolder folder;
  const auto file = folder.write("a.txt", "abc");
  ShellApp app;
  app.run({}, [&](ShellApp& shell) {
    for (const std::string command : {"save_local_file", "open_local_file"}) {
      SCOPED_TRACE(command);
      const std::size_t shown = shell.page().dialogs().size();
      const json args = command == "save_local_file"
                            ? json{{"base64Data", "YWJj"}, {"suggestedName", "a.txt"}}
                            : json{{"filters", json::array()}};
      // The dispatcher runs on the main thread and returns as soon as the dialog work is handed
      // off.
      DirectCall call = shell.call_direct(command, args);
      // The dispatcher returned with the dialog still to come or open.
      EXPECT_TRUE(call.handled);
      EXPECT_FALSE(call.reply_left_with_caller);
      EXPECT_EQ(call.dispatcher_thread, shell.main_thread());
      // wait_dialogs blocks until one more dialog than before is shown, at most 10 s; the answer
      // must still be pending 50 ms later.
      ASSERT_TRUE(shell.page().wait_dialogs(shown + 1, 10s));
      EXPECT_EQ(call.answer.wait_for(50ms), std::future_status::timeout);
      // The main thread goes on serving while the dialog is open.
      EXPECT_EQ(shell.call("take_pending_file"), resolved("null"));
      ASSERT_TRUE(
          shell.page().answer_file_dialog(shell.page().dialogs().back().id, path_choice(file)));
      // The answer comes from a thread other than the main one, so the dialog work ran on a
      // worker.
      const auto [answer, thread] = wait_answer(call);
      EXPECT_TRUE(answer.has_value()) << answer.error();
      EXPECT_NE(thread, shell.main_thread());
    }
  });
}

TEST_F(InvokeHandlerTest, ADialogTheLoopCannotShowAnymoreIsAnErrorNotACancel) {
  std::optional<DirectCall> call;
  ShellApp app;
  app.run({}, [&](ShellApp& shell) {
    // `call` lives outside the drive function, so its future is still held and awaited after the
    // loop has ended.
    call = shell.call_direct("open_local_file", json{{"filters", json::array()}});
    ASSERT_TRUE(shell.page().wait_dialogs(1, 10s));
    // The loop ends with the dialog open.
  });
  ASSERT_TRUE(call);
  const auto [answer, thread] = wait_answer(*call);
  // An error, not the resolved null a cancel gives, and not an arguments error either.
  ASSERT_FALSE(answer.has_value()) << answer->dump();
  EXPECT_FALSE(answer.error().empty());
  EXPECT_EQ(answer.error().find("invalid args"), std::string::npos);
}

TEST_F(InvokeHandlerTest, TwentyDialogsAtOnceEachAnswerTheirOwnCall) {
  constexpr int count = 20;
  const TempFolder folder;
  const StderrCapture stderr_lines;
  ShellApp app;
  std::vector<fw::headless::PageOutcome> answers(count);
  app.run({}, [&](ShellApp& shell) {
    std::vector<std::future<fw::headless::PageOutcome>> calls;
    for (int i = 0; i < count; ++i) {
      // Even indices save and odd ones open; saves below index 10 send "ZG9j", the rest
      // "ZG9jdW1lbnQ=". Each call gets a distinct name or extension, so its dialog can be traced
      // back to it.
      calls.push_back(shell.call_async(i % 2 == 0 ? "save_local_file" : "open_local_file",
                                       i % 2 == 0
                                           ? json{{"base64Data", i < 10 ? "ZG9j" : "ZG9jdW1lbnQ="},
                                                  {"suggestedName", "file-" + std::to_string(i)}}
                                           : json{{"filters", {"ext" + std::to_string(i)}}}));
    }
    // All twenty dialogs must be open at once before any is answered.
    ASSERT_TRUE(shell.page().wait_dialogs(count, 20s));
    // Every dialog is open at once, and small calls are still served.
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(shell.call("set_window_title", json{{"title", std::to_string(i)}}),
                resolved("null"));
    }
    // wait_for(0s) checks without blocking that no call has answered yet.
    for (const auto& call : calls) EXPECT_EQ(call.wait_for(0s), std::future_status::timeout);

    // Answered last to first, each with a file named after its own call.
    auto dialogs = shell.page().dialogs();
    // Answering from last to first shows answers are routed by dialog id, not by order of arrival.
    std::reverse(dialogs.begin(), dialogs.end());
    for (const auto& dialog : dialogs) {
      const auto& options = std::get<FileDialogOptions>(dialog.options);
      const std::string name = options.kind == FileDialogOptions::Kind::save
                                   ? options.suggested_name + ".saved"
                                   : options.filters.at(0).extensions.at(0) + ".opened";
      const auto path = folder.path() / name;
      // An opened file holds its own name, so its size equals the name's length: "ext1.opened"
      // gives 11.
      if (options.kind == FileDialogOptions::Kind::open) std::ofstream(path) << name;
      ASSERT_TRUE(shell.page().answer_file_dialog(dialog.id, path_choice(path)));
    }
    for (int i = 0; i < count; ++i) {
      // The futures are read while the loop still runs; their outcomes are checked after it ends.
      ASSERT_EQ(calls[static_cast<std::size_t>(i)].wait_for(30s), std::future_status::ready);
      answers[static_cast<std::size_t>(i)] = calls[static_cast<std::size_t>(i)].get();
    }
  });
  for (int i = 0; i < count; ++i) {
    SCOPED_TRACE(i);
    const auto& answer = answers[static_cast<std::size_t>(i)];
    if (i % 2 == 0) {
      const auto path = folder.path() / ("file-" + std::to_string(i) + ".saved");
      EXPECT_EQ(answer, resolved(json(path.string()).dump()));
      // The written text is what each call's base64 data decodes to.
      EXPECT_EQ(read_whole(path), i < 10 ? "doc" : "document");
    } else {
      const std::string name = "ext" + std::to_string(i) + ".opened";
      ASSERT_TRUE(answer);
      ASSERT_EQ(answer->kind, fw::PageAnswer::Kind::resolve) << answer->text;
      const json record = json::parse(answer->text);
      EXPECT_EQ(record["name"], name);
      EXPECT_EQ(record["size"], name.size());
    }
  }
  // One diagnostic line per call, twenty in all: each save and each open logs its path.
  EXPECT_EQ(stderr_lines.pexo_lines().size(), static_cast<std::size_t>(count));
}

}  // namespace
}  // namespace pexo::shell_test
