// An in-memory backend for tests without a display: a real loop, windows as records.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include "framework/backends/backend.hpp"

namespace pexo::fw::headless {

// What a test can see of one window. Records stay after the window closes.
struct WindowRecord {
  WindowId id = 0;
  WindowSettings settings;           // as created
  std::string title;                 // the current title
  std::vector<std::string> scripts;  // every script evaluated, in order
  std::vector<std::string> titles;   // every title set after creation, in order
  std::string url;                   // the last committed address
  std::string document;              // the id its current document announced (after a commit)
  LogicalSize inner_size;            // settings.inner_size, never below the minimum
  bool devtools_open = false;
  int focus_requests = 0;
  bool close_requested = false;  // close() was called
  bool closed = false;
  // What the predefined items of the application menu did to this window.
  std::vector<std::string> keystrokes;  // editing keys sent to its webview, "Ctrl+Z"
  int minimize_requests = 0;
  int maximize_requests = 0;
  struct AboutBox {
    std::string title;
    std::vector<std::string> lines;
  };
  std::vector<AboutBox> about_boxes;  // shown over this window
  bool maximized = false;             // toggle_maximize flips it
};

// One dialog the backend was asked to show.
struct DialogRecord {
  using Options = std::variant<dialog::FileDialogOptions, dialog::MessageDialogOptions>;
  int id = 0;  // 1, 2, ... in the order shown
  Options options;
  bool open = true;
};

// How a simulated page call departs from what the page script sends.
struct PageCallOptions {
  std::optional<std::string> key;       // none: the application's own key
  std::optional<std::string> document;  // none: the window's current document
};

// What the page received for one message: the answer, or none when the
// bridge dropped it unanswered.
using PageOutcome = std::optional<PageAnswer>;

// Operations whose next call a test can make fail.
enum class Operation { CreateWindow, SetTitle, Eval, OpenDevtools, Focus, Close, SetMenu };

// Inspection and simulation functions are thread-safe. Simulations act like
// the user or the page: they go through the loop (posted), as real events do.
class HeadlessBackend final : public Backend {
 public:
  HeadlessBackend() = default;

  // --- inspection ---
  // The most recent window created with this label, open or closed.
  [[nodiscard]] std::optional<WindowRecord> window(std::string_view label) const;
  // Every window created, in creation order.
  [[nodiscard]] std::vector<WindowRecord> windows() const;
  // What the core configured (the callbacks are kept but not exposed).
  [[nodiscard]] bool configured() const;
  [[nodiscard]] std::optional<Image> default_icon() const;
  [[nodiscard]] std::filesystem::path data_folder() const;
  // True while run() is in its loop.
  [[nodiscard]] bool running() const;

  // --- simulation (any thread; takes effect on the loop) ---
  // The user clicks the window's close button.
  void simulate_user_close(std::string_view label);
  // The webview commits to a new address, and the new document's page
  // script announces it to the bridge under a fresh id, as a real page does.
  void simulate_commit(std::string_view label, std::string url);
  // The window's top frame posts `text` to the bridge's message handler. The
  // future is ready once the bridge has answered, or with none once it has
  // dropped the message (or there is no such open window).
  [[nodiscard]] std::future<PageOutcome> simulate_message(std::string_view label, std::string text);
  // The current document calls window.__PEXO__.invoke(command, args): the
  // message as the page script writes it, with the application's key.
  [[nodiscard]] std::future<PageOutcome> simulate_call(
      std::string_view label, std::string command, nlohmann::json args = nlohmann::json::object(),
      PageCallOptions options = {});
  // The scripts the core asked to inject into every page, in order.
  [[nodiscard]] std::vector<std::string> page_scripts() const;
  // Answers given off the main thread, or more than once for one message.
  [[nodiscard]] int misdelivered_answers() const;
  // The application menu as last set, and how often it was set.
  [[nodiscard]] std::optional<menu::Menu> application_menu() const;
  [[nodiscard]] int menu_changes() const;
  // A menu event with this identifier, as the platform delivers when the user
  // chooses an own item (any text is delivered, as it stands).
  void simulate_menu_event(std::string item_id);
  // The user chooses the predefined item of `kind` in the application menu of
  // the window with this label; nothing when the menu holds no such item.
  void simulate_predefined(std::string_view label, menu::PredefinedKind kind);
  // Main thread: the response the local origin gives for this request path.
  [[nodiscard]] std::optional<AssetResponse> request_local(std::string_view path) const;

  // --- dialogs: a scripted double ---
  // A dialog takes the next queued answer of its kind (file or message) and
  // closes with it through the loop, as a user would; with none queued it
  // stays open until answer_file_dialog / answer_message_dialog.
  void queue_file_answer(std::optional<dialog::FileChoice> answer);
  void queue_message_answer(dialog::MessageAnswer answer);
  // Every dialog shown, in order.
  [[nodiscard]] std::vector<DialogRecord> dialogs() const;
  // Waits up to `timeout` until `count` dialogs have been shown in all.
  [[nodiscard]] bool wait_dialogs(std::size_t count, std::chrono::milliseconds timeout) const;
  // Closes the open dialog `id` with this answer, through the loop; false when
  // no dialog of that kind is open under `id`.
  bool answer_file_dialog(int id, std::optional<dialog::FileChoice> answer);
  bool answer_message_dialog(int id, dialog::MessageAnswer answer);

  // --- failure injection ---
  // The next call of `operation` fails with `message` (once).
  void fail_next(Operation operation, std::string message);

 private:
  void do_configure(BackendConfig config) override;
  int do_run(std::function<void()> on_ready) override;
  void do_quit(int code) override;
  bool do_post(Task task) override;
  std::expected<void, Error> do_create_window(WindowId id, const WindowSettings& settings) override;
  std::expected<void, Error> do_set_title(WindowId id, std::string_view title) override;
  std::expected<void, Error> do_eval(WindowId id, std::string_view script) override;
  std::expected<void, Error> do_open_devtools(WindowId id) override;
  std::expected<void, Error> do_close_devtools(WindowId id) override;
  std::expected<bool, Error> do_is_devtools_open(WindowId id) override;
  std::expected<void, Error> do_focus(WindowId id) override;
  std::expected<void, Error> do_close(WindowId id) override;
  std::expected<LogicalSize, Error> do_inner_size(WindowId id) override;
  std::expected<void, Error> do_set_application_menu(std::optional<menu::Menu> menu) override;
  std::expected<void, Error> do_show_file_dialog(dialog::FileDialogOptions options,
                                                 FileDialogDone done) override;
  std::expected<void, Error> do_show_message_dialog(dialog::MessageDialogOptions options,
                                                    MessageDialogDone done) override;
  std::expected<void, Error> do_toggle_maximize(WindowId id) override;
  std::expected<bool, Error> do_is_maximized(WindowId id) override;
  // Records the dialog and keeps `done` until it is answered (mutex_ not held).
  int open_dialog(DialogRecord::Options options,
                  std::variant<FileDialogDone, MessageDialogDone> done);
  // On the loop: closes dialog `id`, calling its `done` with the answer.
  void close_dialog(int id,
                    std::variant<std::optional<dialog::FileChoice>, dialog::MessageAnswer> answer);
  // On the loop: what the predefined item does to the window `id`.
  void act_predefined(WindowId id, const menu::PredefinedItem& item);

  [[nodiscard]] std::optional<Error> take_failure(Operation operation);
  // The open record for `id`, or nullptr; mutex_ must be held.
  WindowRecord* open_record(WindowId id);
  void finish_close(WindowId id);
  // On the loop: hands `text` to the core as posted by the window's page.
  void deliver_message(std::string_view label, std::string text,
                       std::shared_ptr<std::promise<PageOutcome>> outcome);

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  BackendConfig config_;
  bool configured_ = false;
  std::deque<Task> queue_;
  bool running_ = false;
  bool ended_ = false;
  std::optional<int> quit_code_;
  std::vector<WindowRecord> records_;
  std::map<Operation, std::string> failures_;
  int next_document_ = 1;
  std::atomic<int> misdelivered_{0};
  std::thread::id loop_thread_;
  std::optional<menu::Menu> menu_;
  int menu_changes_ = 0;
  mutable std::condition_variable dialog_shown_;
  std::vector<DialogRecord> dialogs_;
  std::map<int, std::variant<FileDialogDone, MessageDialogDone>> open_dialogs_;
  std::deque<std::optional<dialog::FileChoice>> file_answers_;
  std::deque<dialog::MessageAnswer> message_answers_;
};

}  // namespace pexo::fw::headless
