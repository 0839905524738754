// The dialog plug-in: blocking operations for worker threads and the page commands, through the
// headless backend's scripted dialogs.
#include "framework/plugins/dialog_plugin.hpp"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "framework/core/task_runtime.hpp"
#include "plugin_harness.hpp"

namespace pexo::plugins_test {
namespace {

using fw::dialog::FileChoice;
using fw::dialog::FileDialogOptions;
using fw::dialog::MessageAnswer;
using fw::dialog::MessageButtons;
using fw::dialog::MessageDialogOptions;
using nlohmann::json;

// One answer is a local path and the other a file address, so the tests can show that the form
// passes through unchanged.
const FileChoice chosen_path{FileChoice::Form::path, "/tmp/a b.docx"};
const FileChoice chosen_address{FileChoice::Form::file_address, "file://server/share/x.docx"};

// The choice of an operation that should have succeeded.
std::optional<FileChoice> got(const std::expected<std::optional<FileChoice>, fw::Error>& answer) {
  // Uses EXPECT rather than ASSERT so the caller's comparison still runs; gtest evaluates the
  // streamed message only on failure, and a failed answer becomes nullopt.
  EXPECT_TRUE(answer.has_value()) << answer.error().message;
  return answer.value_or(std::nullopt);
}

TEST(DialogOperations, AWorkerGetsTheUsersChoiceAndTheDialogShowsWhatWasAsked) {
  PluginApp app;
  app.run([&](fw::headless::HeadlessBackend& page) {
    // Queued answers are used in order by the next dialogs: the first save gets the path, the
    // second is cancelled, and the pick gets the address.
    page.queue_file_answer(chosen_path);
    page.queue_file_answer(std::nullopt);
    page.queue_file_answer(chosen_address);
    const fw::AppHandle handle = app.handle();
    EXPECT_EQ(got(fw::plugins::save_file(handle, {"보고서 (1).docx", {}})),
              std::optional(chosen_path));
    EXPECT_EQ(got(fw::plugins::save_file(handle, {"", {}})), std::optional<FileChoice>());
    const std::vector<fw::dialog::FileFilter> filters = {{"지원하는 파일", {"docx", "HWP"}}};
    EXPECT_EQ(got(fw::plugins::pick_file(handle, {"", filters})), std::optional(chosen_address));

    const auto shown = page.dialogs();
    ASSERT_EQ(shown.size(), 3u);
    // The suggested name and filters must be recorded exactly as given, spaces, parentheses and
    // non-ASCII text included.
    const FileDialogOptions expected[] = {
        {FileDialogOptions::Kind::save, "보고서 (1).docx", {}},
        {FileDialogOptions::Kind::save, "", {}},
        {FileDialogOptions::Kind::open, "", filters},
    };
    for (std::size_t i = 0; i < shown.size(); ++i) {
      EXPECT_EQ(std::get<FileDialogOptions>(shown[i].options), expected[i]) << i;
      EXPECT_FALSE(shown[i].open);
    }
  });
}

// Five workers block in save_file at the same time, each on its own thread.
TEST(DialogOperations, DialogsOpenAtOnceEachAnswerTheirOwnCaller) {
  PluginApp app;
  app.run([&](fw::headless::HeadlessBackend& page) {
    const fw::AppHandle handle = app.handle();
    constexpr int count = 5;
    std::vector<std::future<std::expected<std::optional<FileChoice>, fw::Error>>> waiting;
    for (int i = 0; i < count; ++i) {
      waiting.push_back(std::async(std::launch::async, [handle, i] {
        return fw::plugins::save_file(handle, {std::to_string(i), {}});
      }));
    }
    // Waits until all five dialogs are shown before answering any, so all of them are open at
    // once.
    ASSERT_TRUE(page.wait_dialogs(count, std::chrono::seconds(30)));
    // Answered last to first, each with a path named after its own suggestion;
    // the main thread keeps serving calls meanwhile.
    const auto shown = page.dialogs();
    // A page call is still answered while the dialogs are open, which shows the main thread is not
    // blocked by them.
    EXPECT_EQ(call(page, "plugin:app|identifier"), resolved(identifier));
    // Answers go in reverse order by dialog id, each carrying its own suggestion; if answers were
    // handed out by order instead of id, worker i would receive another worker's path.
    for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
      const auto& name = std::get<FileDialogOptions>(it->options).suggested_name;
      EXPECT_TRUE(
          page.answer_file_dialog(it->id, FileChoice{FileChoice::Form::path, "/x/" + name}));
    }
    for (int i = 0; i < count; ++i) {
      EXPECT_EQ(got(waiting[static_cast<std::size_t>(i)].get()),
                std::optional(FileChoice{FileChoice::Form::path, "/x/" + std::to_string(i)}));
    }
  });
}

TEST(DialogOperations, MessageAnswersTheButtonPressed) {
  PluginApp app;
  app.run([&](fw::headless::HeadlessBackend& page) {
    // message must return the queued button, and the recorded options hold the text, the title,
    // the info kind, the buttons and no parent window.
    page.queue_message_answer(MessageAnswer::yes);
    const auto answer =
        fw::plugins::message(app.handle(), "저장할까요?", MessageButtons::yes_no, "Pexo Ravude");
    ASSERT_TRUE(answer.has_value()) << answer.error().message;
    EXPECT_EQ(*answer, MessageAnswer::yes);
    ASSERT_EQ(page.dialogs().size(), 1u);
    EXPECT_EQ(std::get<MessageDialogOptions>(page.dialogs()[0].options),
              (MessageDialogOptions{"저장할까요?", "Pexo Ravude", fw::dialog::MessageKind::info,
                                    MessageButtons::yes_no, std::nullopt}));
  });
}

// A dialog asked for from a task running on the event loop must return main_thread_dialog_error
// without showing anything; the run body waits on the promise from outside the loop.
TEST(DialogOperations, OnTheMainThreadTheyRefuseInsteadOfStoppingTheLoop) {
  PluginApp app;
  std::optional<std::string> error;
  app.run([&](fw::headless::HeadlessBackend& page) {
    std::promise<void> done;
    (void)app.handle().post([&] {
      const auto answer = fw::plugins::pick_file(app.handle(), {});
      if (!answer) error = answer.error().message;
      done.set_value();
    });
    done.get_future().wait();
    EXPECT_TRUE(page.dialogs().empty());
  });
  EXPECT_EQ(error, std::string(fw::plugins::main_thread_dialog_error));
}

// The app is destroyed when this block ends while the worker's dialog is still unanswered; the
// future must then become ready, within thirty seconds, with an error saying the loop has ended.
TEST(DialogOperations, AWaiterLearnsWhenTheLoopEndsWithItsDialogOpen) {
  std::future<std::expected<std::optional<FileChoice>, fw::Error>> waiting;
  {
    PluginApp app;
    app.run([&](fw::headless::HeadlessBackend& page) {
      const fw::AppHandle handle = app.handle();
      waiting = std::async(std::launch::async, [handle] {
        return fw::plugins::save_file(handle, {"a.txt", {}});
      });
      ASSERT_TRUE(page.wait_dialogs(1, std::chrono::seconds(30)));
    });
  }
  ASSERT_EQ(waiting.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  const auto answer = waiting.get();
  ASSERT_FALSE(answer.has_value());
  EXPECT_NE(answer.error().message.find("loop has ended"), std::string::npos);
}

struct PageCase {
  std::string command;
  json args;
  // The answer to give the dialog the command opens; empty for calls that are rejected before any
  // dialog appears.
  std::optional<std::variant<std::optional<FileChoice>, MessageAnswer>> user;  // none: no dialog
  fw::PageAnswer expected;
};

TEST(DialogCommands, ArgumentsAnswersAndRefusals) {
  // Keys use camelCase, as in suggestedName, and buttons use variant names; missing or mistyped
  // keys are rejected naming both the key and the command, a cancelled file dialog resolves to
  // null, and the ask command is refused by the ACL.
  const PageCase cases[] = {
      {"plugin:dialog|message", {{"message", "안녕"}}, MessageAnswer::ok, resolved("Ok")},
      {"plugin:dialog|message",
       {{"message", "지울까요?"}, {"buttons", "OkCancel"}},
       MessageAnswer::cancel,
       resolved("Cancel")},
      {"plugin:dialog|message",
       {{"message", "x"}, {"buttons", "YesNoCancel"}, {"kind", "warning"}, {"title", "T"}},
       MessageAnswer::no,
       resolved("No")},
      {"plugin:dialog|message", json::object(), std::nullopt,
       rejected("invalid args `message` for command `message`: command message missing "
                "required key message")},
      {"plugin:dialog|message",
       {{"message", 5}},
       std::nullopt,
       rejected("invalid args `message` for command `message`: invalid type: integer `5`, "
                "expected a string")},
      {"plugin:dialog|message",
       {{"message", "x"}, {"buttons", "Maybe"}},
       std::nullopt,
       rejected("invalid args `buttons` for command `message`: unknown variant \"Maybe\", "
                "expected one of Ok, OkCancel, YesNo, YesNoCancel")},
      {"plugin:dialog|open", json::object(), std::optional(chosen_path),
       resolved(chosen_path.text)},
      {"plugin:dialog|open",
       {{"filters", {{{"name", "문서"}, {"extensions", {"docx"}}}}}},
       std::optional<FileChoice>(),
       resolved(nullptr)},
      {"plugin:dialog|open",
       {{"filters", "docx"}},
       std::nullopt,
       rejected("invalid args `filters` for command `open`: invalid type: string \"docx\", "
                "expected a sequence")},
      {"plugin:dialog|save",
       {{"suggestedName", "a.txt"}},
       std::optional(chosen_address),
       resolved(chosen_address.text)},
      {"plugin:dialog|save", json::object(), std::optional<FileChoice>(), resolved(nullptr)},
      {"plugin:dialog|ask",
       {{"message", "x"}},
       std::nullopt,
       rejected("Command plugin:dialog|ask not allowed by ACL")},
  };
  PluginApp app;
  app.run([&](fw::headless::HeadlessBackend& page) {
    std::size_t shown = 0;
    for (const auto& c : cases) {
      // The outcome stays pending while a dialog is open, so the dialog is answered before the
      // outcome is awaited below.
      auto outcome = page.simulate_call("main", c.command, c.args);
      if (c.user) {
        ASSERT_TRUE(page.wait_dialogs(shown + 1, std::chrono::seconds(30))) << c.args;
        // shown counts the dialogs opened so far, so the dialog this call opened sits at that
        // index.
        const int id = page.dialogs()[shown].id;
        ++shown;
        if (const auto* file = std::get_if<std::optional<FileChoice>>(&*c.user)) {
          EXPECT_TRUE(page.answer_file_dialog(id, *file)) << c.args;
        } else {
          EXPECT_TRUE(page.answer_message_dialog(id, std::get<MessageAnswer>(*c.user))) << c.args;
        }
      }
      EXPECT_EQ(wait(std::move(outcome)), c.expected) << c.command << " " << c.args;
    }
    // What the dialogs were asked to show.
    const auto dialogs = page.dialogs();
    // Rejected calls opened no dialog, so the count equals the number of cases with an answer.
    ASSERT_EQ(dialogs.size(), shown);
    const auto main_id = page.window("main")->id;
    // Index 1 is the OkCancel message: the title defaults to empty and the kind to info, and a
    // page call attaches the calling window as parent, unlike the worker call earlier, which had
    // none.
    const auto& second = std::get<MessageDialogOptions>(dialogs[1].options);
    EXPECT_EQ(second, (MessageDialogOptions{"지울까요?", "", fw::dialog::MessageKind::info,
                                            MessageButtons::ok_cancel, main_id}));
    const auto& third = std::get<MessageDialogOptions>(dialogs[2].options);
    EXPECT_EQ(third.kind, fw::dialog::MessageKind::warning);
    EXPECT_EQ(third.title, "T");
    // Index 4 is the open call with filters, because only cases that show a dialog are counted:
    // three messages, then the two opens, then the two saves.
    EXPECT_EQ(std::get<FileDialogOptions>(dialogs[4].options).filters,
              (std::vector<fw::dialog::FileFilter>{{"문서", {"docx"}}}));
    EXPECT_EQ(std::get<FileDialogOptions>(dialogs[5].options),
              (FileDialogOptions{FileDialogOptions::Kind::save, "a.txt", {}}));
  });
}

}  // namespace
}  // namespace pexo::plugins_test
