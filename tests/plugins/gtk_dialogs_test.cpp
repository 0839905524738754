// The GTK dialogs under a real display, closed by key presses the X server delivers (xdotool).
#include "framework/backends/gtk/gtk_dialogs.hpp"

#include <gtest/gtest.h>
// After gtest: X11 defines None, which gtest names a type.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "framework/backends/gtk/gobject_ptr.hpp"
#include "plugin_harness.hpp"

namespace pexo::plugins_test {
namespace {

using namespace std::chrono_literals;
using fw::dialog::FileChoice;
using fw::dialog::FileDialogOptions;
using fw::dialog::MessageAnswer;
using fw::dialog::MessageButtons;
using fw::dialog::MessageDialogOptions;
using fw::gtk::GCharPtr;

}  // namespace
}  // namespace pexo::plugins_test

namespace pexo::fw::dialog {
// Lets gtest print a FileChoice in failure messages as its form and text. It sits in the type's
// own namespace so gtest finds it by argument-dependent lookup.
void PrintTo(const FileChoice& choice, std::ostream* out) {
  *out << (choice.form == FileChoice::Form::path ? "path " : "address ") << choice.text;
}
}  // namespace pexo::fw::dialog

namespace pexo::plugins_test {
namespace {

// Each ASCII letter becomes a bracket class of both cases. The glob characters '*', '?' and '['
// are bracketed so they match literally. Digits and non-ASCII text stay as they are. For example,
// "7z" gives "*.7[zZ]", and an empty extension leaves just "*.".
TEST(ExtensionPattern, MatchesTheExtensionInAnyCase) {
  const std::pair<std::string, std::string> cases[] = {
      {"docx", "*.[dD][oO][cC][xX]"},   {"HWP", "*.[hH][wW][pP]"}, {"7z", "*.7[zZ]"},
      {"a*b?[", "*.[aA][*][bB][?][[]"}, {"한글", "*.한글"},        {"", "*."},
  };
  for (const auto& [extension, pattern] : cases) {
    EXPECT_EQ(fw::gtk::extension_pattern(extension), pattern) << extension;
  }
}

// Every test in this fixture needs a display. When gtk_init_check fails, the test is skipped
// rather than failed.
class GtkDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display";
  }

  // Runs the loop until `done` holds or 20 s pass.
  static bool spin_until(const std::function<bool()>& done) {
    const auto limit = std::chrono::steady_clock::now() + 20s;
    while (!done()) {
      if (std::chrono::steady_clock::now() > limit) return false;
      // The iteration does not block. The 1 ms sleep keeps the wait from spinning the CPU, while
      // dialogs and their callbacks still get to run in this loop.
      g_main_context_iteration(nullptr, FALSE);
      std::this_thread::sleep_for(1ms);
    }
    return true;
  }

  // The mapped dialog toplevels GTK has now, newest last.
  static std::vector<GtkWindow*> dialog_windows() {
    std::vector<GtkWindow*> found;
    GList* all = gtk_window_list_toplevels();
    for (GList* item = all; item != nullptr; item = item->next) {
      GtkWidget* widget = GTK_WIDGET(item->data);
      // The mapped check leaves out dialogs that are hidden or already torn down. The dialog check
      // leaves out plain toplevels, such as the parent window in the message test.
      if (GTK_IS_DIALOG(widget) && gtk_widget_get_mapped(widget)) {
        found.push_back(GTK_WINDOW(widget));
      }
    }
    g_list_free(all);
    return found;
  }

  // Keeps the GTK loop turning for a fixed time instead of sleeping. Events the server sends
  // meanwhile are still handled.
  static void spin_for(std::chrono::milliseconds time) {
    const auto until = std::chrono::steady_clock::now() + time;
    spin_until([&] { return std::chrono::steady_clock::now() >= until; });
  }

  // Waits until at least `count` dialogs are mapped, then returns the last one listed. If 20 s
  // pass first, it returns nullptr, because `window` is only set inside the predicate.
  static GtkWindow* wait_dialog(std::size_t count) {
    GtkWindow* window = nullptr;
    spin_until([&] {
      const auto windows = dialog_windows();
      if (windows.size() < count) return false;
      window = windows.back();
      return true;
    });
    return window;
  }

  // Real key presses into `window`: it takes the X input focus, then xdotool
  // types (its "type" takes every word after it as text, so one action per
  // call). The loop keeps running meanwhile.
  static void keys(GtkWindow* window, const std::string& xdotool_arguments) {
    ASSERT_NE(window, nullptr);
    // The X window id that xdotool needs. The dialog is mapped by now, so its GDK window exists.
    const auto xid = gdk_x11_window_get_xid(gtk_widget_get_window(GTK_WIDGET(window)));
    // `timeout 15` bounds a hung xdotool. Its output is discarded so only the exit status matters.
    const std::string command = "timeout 15 xdotool windowfocus --sync " + std::to_string(xid) +
                                " " + xdotool_arguments + " >/dev/null 2>&1";
    int status = -1;
    // A window GTK has just mapped may not be viewable on the server yet, and
    // then cannot take the focus: try again a few times.
    for (int attempt = 0; attempt < 10 && status != 0; ++attempt) {
      if (attempt > 0) spin_for(200ms);
      std::atomic<bool> finished = false;
      // std::system blocks, so the command runs on its own thread while this thread keeps spinning
      // the GTK loop. Without the loop, the dialog could not handle the focus change or the keys.
      std::thread typist([&] {
        status = std::system(command.c_str());
        finished = true;
      });
      spin_until([&] { return finished.load(); });
      typist.join();
    }
    // Status 0 means both the focus and the action succeeded. After ten failures the test records
    // the error but goes on.
    EXPECT_EQ(status, 0) << command;
  }
};

TEST_F(GtkDialogsTest, SaveFillsTheNameAndAnswersThePathTyped) {
  TempFolder folder;
  // The name contains a space. The single quotes in the type command keep it as one argument for
  // the shell.
  const std::string target = (folder.path() / "saved file.txt").string();
  fw::gtk::GtkDialogs dialogs;
  // The outer optional stays empty until the callback runs. An empty inner optional means the
  // dialog was cancelled.
  std::optional<std::optional<FileChoice>> answer;
  dialogs.show_file({FileDialogOptions::Kind::save, "보고서 (1).docx", {}},
                    [&](std::optional<FileChoice> choice) { answer = std::move(choice); });
  GtkWindow* dialog = wait_dialog(1);
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(GTK_IS_FILE_CHOOSER(dialog));
  // No owner window: nothing is blocked while it is open.
  EXPECT_EQ(gtk_window_get_transient_for(dialog), nullptr);
  EXPECT_FALSE(gtk_window_get_modal(dialog));
  GCharPtr name{gtk_file_chooser_get_current_name(GTK_FILE_CHOOSER(dialog))};
  EXPECT_STREQ(name.get(), "보고서 (1).docx");
  // Saving over an existing file must ask first.
  EXPECT_TRUE(gtk_file_chooser_get_do_overwrite_confirmation(GTK_FILE_CHOOSER(dialog)));

  // Selects the suggested name so the typed path replaces it. --clearmodifiers keeps held
  // modifiers from changing the keys.
  keys(dialog, "key --clearmodifiers ctrl+a");
  keys(dialog, "type --delay 10 '" + target + "'");
  keys(dialog, "key Return");
  ASSERT_TRUE(spin_until([&] { return answer.has_value(); }));
  // A full path typed into the name box is answered as that path, not joined to the current
  // folder.
  EXPECT_EQ(*answer, std::optional(FileChoice{FileChoice::Form::path, target}));
  // Once it has answered, the dialog is no longer counted as open.
  EXPECT_EQ(dialogs.open_count(), 0u);
}

TEST_F(GtkDialogsTest, SaveWithAnEmptyNameLeavesTheBoxEmptyAndEscapeCancels) {
  fw::gtk::GtkDialogs dialogs;
  std::optional<std::optional<FileChoice>> answer;
  dialogs.show_file({FileDialogOptions::Kind::save, "", {}},
                    [&](std::optional<FileChoice> choice) { answer = std::move(choice); });
  GtkWindow* dialog = wait_dialog(1);
  ASSERT_NE(dialog, nullptr);
  GCharPtr name{gtk_file_chooser_get_current_name(GTK_FILE_CHOOSER(dialog))};
  // An empty suggested name leaves the box empty rather than filling in any default.
  EXPECT_STREQ(name.get(), "");
  keys(dialog, "key Escape");
  ASSERT_TRUE(spin_until([&] { return answer.has_value(); }));
  // Escape answers with an empty choice, which is how a cancel arrives.
  EXPECT_EQ(*answer, std::optional<FileChoice>());
}

TEST_F(GtkDialogsTest, OpenShowsOneFilterThatIgnoresCaseAndPicksTheTypedFile) {
  TempFolder folder;
  const auto file = folder.path() / "Report.DocX";
  std::ofstream(file) << "x";
  fw::gtk::GtkDialogs dialogs;
  std::optional<std::optional<FileChoice>> answer;
  // One filter entry that lists two extensions.
  dialogs.show_file({FileDialogOptions::Kind::open, "", {{"지원하는 파일", {"docx", "hwp"}}}},
                    [&](std::optional<FileChoice> choice) { answer = std::move(choice); });
  GtkWindow* dialog = wait_dialog(1);
  ASSERT_NE(dialog, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  EXPECT_FALSE(gtk_file_chooser_get_select_multiple(chooser));
  GSList* filters = gtk_file_chooser_list_filters(chooser);
  // The two extensions become a single GtkFileFilter, not one filter each.
  ASSERT_EQ(g_slist_length(filters), 1u);
  GtkFileFilter* filter = GTK_FILE_FILTER(filters->data);
  g_slist_free(filters);
  EXPECT_STREQ(gtk_file_filter_get_name(filter), "지원하는 파일");
  const std::pair<const char*, bool> names[] = {
      {"a.docx", true}, {"B.DOCX", true}, {"c.Hwp", true}, {"d.txt", false}, {"docx", false}};
  for (const auto& [display_name, shown] : names) {
    // Zero-initialised so every field except the display name is empty. The filter is matched on
    // that name alone.
    GtkFileFilterInfo info{};
    info.contains = GTK_FILE_FILTER_DISPLAY_NAME;
    info.display_name = display_name;
    EXPECT_EQ(gtk_file_filter_filter(filter, &info) != FALSE, shown) << display_name;
  }

  // "/" opens the location box; the rest of the path, then Return.
  keys(dialog, "type /");
  std::this_thread::sleep_for(300ms);  // the location box opens
  // substr(1) drops the leading "/", which the previous call already typed.
  keys(dialog, "type --delay 10 '" + file.string().substr(1) + "'");
  keys(dialog, "key Return");
  ASSERT_TRUE(spin_until([&] { return answer.has_value(); }));
  // The answer is the file's own mixed-case name.
  EXPECT_EQ(*answer, std::optional(FileChoice{FileChoice::Form::path, file.string()}));
}

TEST_F(GtkDialogsTest, OpenWithoutFiltersShowsNoFilterEntry) {
  fw::gtk::GtkDialogs dialogs;
  // The callback ignores its answer, since this test closes the dialog itself.
  dialogs.show_file({FileDialogOptions::Kind::open, "", {}}, [](std::optional<FileChoice>) {});
  GtkWindow* dialog = wait_dialog(1);
  ASSERT_NE(dialog, nullptr);
  GSList* filters = gtk_file_chooser_list_filters(GTK_FILE_CHOOSER(dialog));
  EXPECT_EQ(g_slist_length(filters), 0u);
  g_slist_free(filters);
  // Closing from code, with no key press, must still unmap the dialog.
  dialogs.close_all();
  EXPECT_TRUE(spin_until([] { return dialog_windows().empty(); }));
}

// Return presses the default button. Escape gives ok for ok, cancel for ok_cancel and
// yes_no_cancel, and no for yes_no.
TEST_F(GtkDialogsTest, MessageReturnPressesTheDefaultAndEscapeDismisses) {
  struct Case {
    MessageButtons buttons;
    const char* key;
    MessageAnswer expected;
  };
  const Case cases[] = {
      {MessageButtons::ok, "Return", MessageAnswer::ok},
      {MessageButtons::ok, "Escape", MessageAnswer::ok},
      {MessageButtons::ok_cancel, "Return", MessageAnswer::ok},
      {MessageButtons::ok_cancel, "Escape", MessageAnswer::cancel},
      {MessageButtons::yes_no, "Return", MessageAnswer::yes},
      {MessageButtons::yes_no, "Escape", MessageAnswer::no},
      {MessageButtons::yes_no_cancel, "Escape", MessageAnswer::cancel},
  };
  // A plain toplevel to act as the owner. It is not a dialog, so dialog_windows never returns it.
  GtkWidget* parent = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_widget_show(parent);
  fw::gtk::GtkDialogs dialogs;
  for (const auto& c : cases) {
    std::optional<MessageAnswer> answer;
    dialogs.show_message({"계속할까요?", "제목", fw::dialog::MessageKind::warning, c.buttons, 1},
                         GTK_WINDOW(parent), [&](MessageAnswer pressed) { answer = pressed; });
    // The previous case waited for every dialog to close, so a count of one finds this case's
    // dialog.
    GtkWindow* dialog = wait_dialog(1);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(gtk_window_get_transient_for(dialog), GTK_WINDOW(parent));
    EXPECT_STREQ(gtk_window_get_title(dialog), "제목");
    keys(dialog, std::string("key ") + c.key);
    ASSERT_TRUE(spin_until([&] { return answer.has_value(); })) << c.key;
    EXPECT_EQ(answer, c.expected) << c.key << " " << static_cast<int>(c.buttons);
    // Without this wait, the next case's wait_dialog(1) could return the dialog that is just
    // closing.
    ASSERT_TRUE(spin_until([] { return dialog_windows().empty(); }));
  }
  gtk_widget_destroy(parent);
}

TEST_F(GtkDialogsTest, TwoDialogsOpenAtOnceAnswerTheirOwnCallers) {
  fw::gtk::GtkDialogs dialogs;
  std::optional<MessageAnswer> first;
  std::optional<MessageAnswer> second;
  dialogs.show_message({"first", "", fw::dialog::MessageKind::info, MessageButtons::ok_cancel, {}},
                       nullptr, [&](MessageAnswer pressed) { first = pressed; });
  GtkWindow* first_window = wait_dialog(1);
  dialogs.show_message({"second", "", fw::dialog::MessageKind::info, MessageButtons::ok_cancel, {}},
                       nullptr, [&](MessageAnswer pressed) { second = pressed; });
  // Waiting for two dialogs and taking the newest gives the second dialog's window.
  GtkWindow* second_window = wait_dialog(2);
  ASSERT_NE(first_window, second_window);
  keys(first_window, "key Escape");
  ASSERT_TRUE(spin_until([&] { return first.has_value(); }));
  // Answering one dialog must not answer or close the other.
  EXPECT_FALSE(second.has_value());
  keys(second_window, "key Return");
  ASSERT_TRUE(spin_until([&] { return second.has_value(); }));
  EXPECT_EQ(first, MessageAnswer::cancel);
  EXPECT_EQ(second, MessageAnswer::ok);
}

TEST_F(GtkDialogsTest, ClosingAllReleasesTheCallbacksUncalled) {
  // Both callbacks hold a copy of `alive`. After the reset below they are its only owners, so
  // `watch` expires exactly when both callbacks are destroyed.
  auto alive = std::make_shared<int>(0);
  std::weak_ptr<int> watch = alive;
  bool called = false;
  {
    fw::gtk::GtkDialogs dialogs;
    dialogs.show_message({"x", "", fw::dialog::MessageKind::info, MessageButtons::ok, {}}, nullptr,
                         [&called, alive](MessageAnswer) { called = true; });
    dialogs.show_file({FileDialogOptions::Kind::save, "a", {}},
                      [&called, alive](std::optional<FileChoice>) { called = true; });
    alive.reset();
    // Waits for both the message and the file dialog to be mapped before closing them.
    ASSERT_NE(wait_dialog(2), nullptr);
    dialogs.close_all();
    EXPECT_EQ(dialogs.open_count(), 0u);
  }
  // Checked after `dialogs` has gone out of scope: by then close_all or the destructor has
  // released both callbacks.
  EXPECT_TRUE(watch.expired());
  // The callbacks were released without ever being run.
  EXPECT_FALSE(called);
  EXPECT_TRUE(spin_until([] { return dialog_windows().empty(); }));
}

}  // namespace
}  // namespace pexo::plugins_test
