/*
 * Simulates a window backend with no window system: windows, dialogs and the menu are records
 * behind one mutex, which tests drive and read back. Work passed to do_post runs in order on the
 * thread inside do_run, which records itself as the loop thread. The simulate_* calls and close
 * requests are queued this way, so the configured handlers are called from the loop as a real
 * backend would call them. fail_next arms a one-shot error that the matching do_* operation
 * consumes before it touches any record. Once do_quit sets a code the loop ends, queued tasks and
 * open dialogs are dropped outside the lock, and later posts are refused.
 */
#include "framework/backends/headless/headless_backend.hpp"

#include <algorithm>
#include <utility>

#include "framework/bridge/bridge_message.hpp"

namespace pexo::fw::headless {
namespace {

Error unknown_window(WindowId id) {
  return Error{"no open window with id " + std::to_string(id)};
}

// Raises each dimension to the minimum when one is set; dimensions that are already larger stay as
// they are.
LogicalSize at_least(LogicalSize size, const std::optional<LogicalSize>& minimum) {
  if (minimum) {
    size.width = std::max(size.width, minimum->width);
    size.height = std::max(size.height, minimum->height);
  }
  return size;
}

}  // namespace

// Walks from the newest record back, so when a label is reused after a close the latest window is
// returned, closed or not.
std::optional<WindowRecord> HeadlessBackend::window(std::string_view label) const {
  std::lock_guard lock(mutex_);
  for (auto record = records_.rbegin(); record != records_.rend(); ++record) {
    if (record->settings.label == label) return *record;
  }
  return std::nullopt;
}

// Returns a copy, so the caller reads a snapshot that later loop work does not change.
std::vector<WindowRecord> HeadlessBackend::windows() const {
  std::lock_guard lock(mutex_);
  return records_;
}

bool HeadlessBackend::configured() const {
  std::lock_guard lock(mutex_);
  return configured_;
}

std::optional<Image> HeadlessBackend::default_icon() const {
  std::lock_guard lock(mutex_);
  return config_.default_icon;
}

std::filesystem::path HeadlessBackend::data_folder() const {
  std::lock_guard lock(mutex_);
  return config_.data_folder;
}

bool HeadlessBackend::running() const {
  std::lock_guard lock(mutex_);
  return running_;
}

void HeadlessBackend::simulate_user_close(std::string_view label) {
  (void)do_post([this, label = std::string(label)] {
    WindowId id = 0;
    {
      std::lock_guard lock(mutex_);
      for (const auto& record : records_) {
        if (record.settings.label == label && !record.closed) id = record.id;
      }
    }
    // Id 0 means no open window has the label, so an unknown or already closed label does nothing.
    if (id != 0) finish_close(id);
  });
}

void HeadlessBackend::simulate_commit(std::string_view label, std::string url) {
  (void)do_post([this, label = std::string(label), url = std::move(url)] {
    WindowId id = 0;
    std::string document;
    {
      std::lock_guard lock(mutex_);
      for (auto& record : records_) {
        if (record.settings.label == label && !record.closed) {
          record.url = url;
          // Each commit takes a fresh document name from the shared counter, so two commits never
          // share a name.
          record.document = "document-" + std::to_string(next_document_++);
          document = record.document;
          id = record.id;
        }
      }
    }
    if (id == 0) return;
    // Called after the lock is released, so a handler that calls back into the backend does not
    // wait on mutex_.
    if (config_.address_committed) config_.address_committed(id, url);
    // The page script's first act in the new document.
    if (config_.page_message) {
      // The announcement goes out with an answer sink that ignores any reply.
      config_.page_message(PageMessage{
          id, bridge::encode_announcement(config_.bridge_key, document), [](PageAnswer) {}});
    }
  });
}

namespace {

// The page's side of one message: the first answer, or none once every copy
// of the sink is gone unanswered.
struct AnswerSlot {
  // The promise behind the future that simulate_message or simulate_call returned.
  std::shared_ptr<std::promise<PageOutcome>> outcome;
  // Set by the first answer; later answers are counted as misdelivered and ignored.
  bool answered = false;
  // Not copyable: there is one slot per message, and every copy of the answer sink shares it
  // through a shared_ptr.
  AnswerSlot(const AnswerSlot&) = delete;
  AnswerSlot& operator=(const AnswerSlot&) = delete;
  explicit AnswerSlot(std::shared_ptr<std::promise<PageOutcome>> promise)
      : outcome(std::move(promise)) {}
  // When the last sink copy goes unanswered, the future is settled with nullopt, so a waiter
  // learns that no answer will come.
  ~AnswerSlot() {
    if (!answered) outcome->set_value(std::nullopt);
  }
};

}  // namespace

std::future<PageOutcome> HeadlessBackend::simulate_message(std::string_view label,
                                                           std::string text) {
  // Shared so it can be settled either by the posted task or here, when the post is refused.
  auto outcome = std::make_shared<std::promise<PageOutcome>>();
  auto future = outcome->get_future();
  const bool posted =
      do_post([this, label = std::string(label), text = std::move(text), outcome]() mutable {
        deliver_message(label, std::move(text), std::move(outcome));
      });
  // After the loop has ended the task never runs, so the future is settled with nullopt at once.
  if (!posted) outcome->set_value(std::nullopt);
  return future;
}

std::future<PageOutcome> HeadlessBackend::simulate_call(std::string_view label, std::string command,
                                                        nlohmann::json args,
                                                        PageCallOptions options) {
  auto outcome = std::make_shared<std::promise<PageOutcome>>();
  auto future = outcome->get_future();
  const bool posted =
      do_post([this, label = std::string(label), command = std::move(command),
               args = std::move(args), options = std::move(options), outcome]() mutable {
        // Stays empty when no open window has the label; deliver_message then drops the call.
        std::string document;
        {
          std::lock_guard lock(mutex_);
          for (const auto& record : records_) {
            if (record.settings.label == label && !record.closed) document = record.document;
          }
        }
        // Options override the configured key and the window's current document, so a test can
        // send a call under a key or document other than the window's own.
        std::string text = bridge::encode_call(options.key.value_or(config_.bridge_key),
                                               options.document.value_or(document), command, args);
        deliver_message(label, std::move(text), std::move(outcome));
      });
  if (!posted) outcome->set_value(std::nullopt);
  return future;
}

void HeadlessBackend::deliver_message(std::string_view label, std::string text,
                                      std::shared_ptr<std::promise<PageOutcome>> outcome) {
  WindowId id = 0;
  {
    std::lock_guard lock(mutex_);
    for (const auto& record : records_) {
      if (record.settings.label == label && !record.closed) id = record.id;
    }
  }
  // Made before the early return, so a dropped message still settles the future with nullopt
  // through the slot's destructor.
  auto slot = std::make_shared<AnswerSlot>(std::move(outcome));
  if (id == 0 || !config_.page_message) return;  // dropped with the slot
  config_.page_message(PageMessage{id, std::move(text), [this, slot](PageAnswer answer) {
                                     // A second answer, or one given off the loop thread, counts
                                     // as misdelivered; an off-thread first answer is still
                                     // delivered, but a repeat is not.
                                     if (slot->answered ||
                                         std::this_thread::get_id() != loop_thread_) {
                                       ++misdelivered_;
                                       if (slot->answered) return;
                                     }
                                     slot->answered = true;
                                     slot->outcome->set_value(std::move(answer));
                                   }});
}

std::vector<std::string> HeadlessBackend::page_scripts() const {
  std::lock_guard lock(mutex_);
  return config_.page_scripts;
}

// Read without mutex_, as an atomic.
int HeadlessBackend::misdelivered_answers() const {
  return misdelivered_.load();
}

// Nullopt until a configuration supplies serve_local.
std::optional<AssetResponse> HeadlessBackend::request_local(std::string_view path) const {
  if (!config_.serve_local) return std::nullopt;
  return config_.serve_local(path);
}

// A second call for the same operation replaces the armed message; failures do not queue up.
void HeadlessBackend::fail_next(Operation operation, std::string message) {
  std::lock_guard lock(mutex_);
  failures_[operation] = std::move(message);
}

std::optional<Error> HeadlessBackend::take_failure(Operation operation) {
  std::lock_guard lock(mutex_);
  const auto found = failures_.find(operation);
  if (found == failures_.end()) return std::nullopt;
  Error error{std::move(found->second)};
  // Consumed here, so only the next call of that operation fails.
  failures_.erase(found);
  return error;
}

// The caller must hold mutex_. Only records not yet closed match, so a closed id reads as unknown.
WindowRecord* HeadlessBackend::open_record(WindowId id) {
  for (auto& record : records_) {
    if (record.id == id && !record.closed) return &record;
  }
  return nullptr;
}

void HeadlessBackend::finish_close(WindowId id) {
  {
    std::lock_guard lock(mutex_);
    WindowRecord* record = open_record(id);
    // An unknown or already closed window gets no second window_closed, so a user close and a
    // close request on one window report it once.
    if (record == nullptr) return;
    record->closed = true;
    // Developer tools close with their window.
    record->devtools_open = false;
  }
  // Reported after the lock is released.
  if (config_.window_closed) config_.window_closed(id);
}

void HeadlessBackend::do_configure(BackendConfig config) {
  std::lock_guard lock(mutex_);
  config_ = std::move(config);
  configured_ = true;
}

int HeadlessBackend::do_run(std::function<void()> on_ready) {
  {
    std::lock_guard lock(mutex_);
    running_ = true;
    // Recorded so that answer sinks can tell whether they are running on the loop thread.
    loop_thread_ = std::this_thread::get_id();
  }
  // on_ready runs on this thread before any queued task and without the lock, so it may post work
  // or quit.
  if (on_ready) on_ready();
  std::unique_lock lock(mutex_);
  // Tasks still queued when a quit code appears never run: the loop ends at the next check.
  while (!quit_code_) {
    if (queue_.empty()) {
      // Sleeps until work arrives or a quit code is set, then rechecks both.
      wake_.wait(lock, [this] { return !queue_.empty() || quit_code_.has_value(); });
      continue;
    }
    Task task = std::move(queue_.front());
    queue_.pop_front();
    // Each task runs unlocked so that it can post more tasks or call back into the backend.
    lock.unlock();
    task();
    // The task is destroyed before the lock is taken again, so captured objects such as an
    // AnswerSlot settle their futures outside the lock.
    task = nullptr;
    lock.lock();
  }
  running_ = false;
  // From here on do_post refuses new tasks.
  ended_ = true;
  // Work that will never run is released, so that whoever waits on it learns so.
  std::deque<Task> dropped;
  dropped.swap(queue_);
  const int code = *quit_code_;
  // Dialogs still open close with the loop; their callers learn so from the
  // destroyed callbacks.
  std::map<int, std::variant<FileDialogDone, MessageDialogDone>> closed_dialogs;
  closed_dialogs.swap(open_dialogs_);
  // Each dialog record is marked closed, but no done callback runs.
  for (auto& record : dialogs_) record.open = false;
  lock.unlock();
  // Dropped tasks and dialog callbacks are destroyed only after unlocking, so their destructors
  // may take mutex_.
  dropped.clear();
  closed_dialogs.clear();
  return code;
}

void HeadlessBackend::do_quit(int code) {
  std::lock_guard lock(mutex_);
  // The first request decides the code, as a quit message already queued would.
  if (!quit_code_) quit_code_ = code;
  // Wakes the loop even when its queue is empty.
  wake_.notify_all();
}

// Returns false only once the loop has ended; tasks posted before do_run starts wait in the queue
// and run when it does.
bool HeadlessBackend::do_post(Task task) {
  {
    std::lock_guard lock(mutex_);
    if (!ended_) {
      queue_.push_back(std::move(task));
      wake_.notify_all();
      return true;
    }
  }
  return false;  // the task is destroyed here, outside the lock
}

std::expected<void, Error> HeadlessBackend::do_create_window(WindowId id,
                                                             const WindowSettings& settings) {
  // The armed failure is consumed before the lock is taken, because take_failure locks mutex_
  // itself.
  if (auto failure = take_failure(Operation::CreateWindow)) return std::unexpected(*failure);
  std::lock_guard lock(mutex_);
  WindowRecord record;
  record.id = id;
  record.settings = settings;
  record.title = settings.title;
  record.url = settings.url;
  // The stored size never starts below the minimum: 300×200 with a minimum of 400×100 is kept as
  // 400×200.
  record.inner_size = at_least(settings.inner_size, settings.min_inner_size);
  // Records are appended and never removed, so closed windows stay visible through windows() and
  // window().
  records_.push_back(std::move(record));
  return {};
}

std::expected<void, Error> HeadlessBackend::do_set_title(WindowId id, std::string_view title) {
  if (auto failure = take_failure(Operation::SetTitle)) return std::unexpected(*failure);
  std::lock_guard lock(mutex_);
  WindowRecord* record = open_record(id);
  if (record == nullptr) return std::unexpected(unknown_window(id));
  record->title = std::string(title);
  // Every title is kept in order, so a test sees each change and not just the last one.
  record->titles.push_back(record->title);
  return {};
}

std::expected<void, Error> HeadlessBackend::do_eval(WindowId id, std::string_view script) {
  if (auto failure = take_failure(Operation::Eval)) return std::unexpected(*failure);
  std::lock_guard lock(mutex_);
  WindowRecord* record = open_record(id);
  if (record == nullptr) return std::unexpected(unknown_window(id));
  // Scripts are only recorded, never run.
  record->scripts.emplace_back(script);
  return {};
}

std::expected<void, Error> HeadlessBackend::do_open_devtools(WindowId id) {
  if (auto failure = take_failure(Operation::OpenDevtools)) return std::unexpected(*failure);
  std::lock_guard lock(mutex_);
  WindowRecord* record = open_record(id);
  if (record == nullptr) return std::unexpected(unknown_window(id));
  // As in a real webview: without developer tools the request does nothing.
  if (record->settings.devtools) record->devtools_open = true;
  return {};
}

// No armed failure applies to closing devtools or asking whether they are open.
std::expected<void, Error> HeadlessBackend::do_close_devtools(WindowId id) {
  std::lock_guard lock(mutex_);
  WindowRecord* record = open_record(id);
  if (record == nullptr) return std::unexpected(unknown_window(id));
  record->devtools_open = false;
  return {};
}

std::expected<bool, Error> HeadlessBackend::do_is_devtools_open(WindowId id) {
  std::lock_guard lock(mutex_);
  WindowRecord* record = open_record(id);
  if (record == nullptr) return std::unexpected(unknown_window(id));
  return record->devtools_open;
}

std::expected<void, Error> HeadlessBackend::do_focus(WindowId id) {
  if (auto failure = take_failure(Operation::Focus)) return std::unexpected(*failure);
  std::lock_guard lock(mutex_);
  WindowRecord* record = open_record(id);
  if (record == nullptr) return std::unexpected(unknown_window(id));
  // Only counted; focus is not otherwise modelled.
  ++record->focus_requests;
  return {};
}

std::expected<void, Error> HeadlessBackend::do_close(WindowId id) {
  if (auto failure = take_failure(Operation::Close)) return std::unexpected(*failure);
  {
    std::lock_guard lock(mutex_);
    WindowRecord* record = open_record(id);
    if (record == nullptr) return std::unexpected(unknown_window(id));
    // Only marks the request; the record stays open until the queued finish_close runs on the
    // loop.
    record->close_requested = true;
  }
  // A close request is answered through the loop, as a window system does.
  (void)do_post([this, id] { finish_close(id); });
  return {};
}

std::expected<LogicalSize, Error> HeadlessBackend::do_inner_size(WindowId id) {
  std::lock_guard lock(mutex_);
  WindowRecord* record = open_record(id);
  if (record == nullptr) return std::unexpected(unknown_window(id));
  return record->inner_size;
}

std::optional<menu::Menu> HeadlessBackend::application_menu() const {
  std::lock_guard lock(mutex_);
  return menu_;
}

int HeadlessBackend::menu_changes() const {
  std::lock_guard lock(mutex_);
  return menu_changes_;
}

// menu_event runs on the loop thread, and the id is passed on even if no such item exists in the
// menu.
void HeadlessBackend::simulate_menu_event(std::string item_id) {
  (void)do_post([this, item_id = std::move(item_id)] {
    if (config_.menu_event) config_.menu_event(item_id);
  });
}

void HeadlessBackend::simulate_predefined(std::string_view label, menu::PredefinedKind kind) {
  (void)do_post([this, label = std::string(label), kind] {
    WindowId id = 0;
    std::optional<menu::PredefinedItem> item;
    {
      std::lock_guard lock(mutex_);
      for (const auto& record : records_) {
        if (record.settings.label == label && !record.closed) id = record.id;
      }
      if (menu_) {
        for (const auto& submenu : menu_->submenus) {
          for (const auto& entry : submenu.entries) {
            const auto* found = std::get_if<menu::PredefinedItem>(&entry);
            // The first item of that kind across all submenus is used; if the menu has none,
            // nothing happens.
            if (found != nullptr && found->kind == kind && !item) item = *found;
          }
        }
      }
    }
    if (id != 0 && item) act_predefined(id, *item);
  });
}

void HeadlessBackend::act_predefined(WindowId id, const menu::PredefinedItem& item) {
  using menu::PredefinedKind;
  switch (item.kind) {
    case PredefinedKind::CloseWindow:
      (void)do_close(id);
      return;
    case PredefinedKind::Quit:
      // Always asks for code 0, which loses to any quit code already set.
      do_quit(0);
      return;
    default:
      break;
  }
  std::lock_guard lock(mutex_);
  WindowRecord* record = open_record(id);
  if (record == nullptr) return;
  // Kinds that map to a keystroke are recorded as its text; kinds not handled below are ignored.
  if (const auto keystroke = menu::injected_keystroke(item.kind)) {
    record->keystrokes.push_back(menu::to_text(*keystroke));
  } else if (item.kind == PredefinedKind::Minimize) {
    ++record->minimize_requests;
  } else if (item.kind == PredefinedKind::Maximize) {
    ++record->maximize_requests;
  } else if (item.kind == PredefinedKind::About) {
    // A missing about block falls back to default metadata.
    const menu::AboutMetadata about = item.about.value_or(menu::AboutMetadata{});
    record->about_boxes.push_back({menu::about_title(about), menu::about_lines(about)});
  }
}

std::expected<void, Error> HeadlessBackend::do_set_application_menu(
    std::optional<menu::Menu> menu) {
  if (auto failure = take_failure(Operation::SetMenu)) return std::unexpected(*failure);
  std::lock_guard lock(mutex_);
  menu_ = std::move(menu);
  // Counted on every call, even when the same menu or nullopt is set again.
  ++menu_changes_;
  return {};
}

}  // namespace pexo::fw::headless

namespace pexo::fw::headless {

// Answers are consumed in order by the next file dialogs to open; a queued nullopt is delivered as
// nullopt.
void HeadlessBackend::queue_file_answer(std::optional<dialog::FileChoice> answer) {
  std::lock_guard lock(mutex_);
  file_answers_.push_back(std::move(answer));
}

void HeadlessBackend::queue_message_answer(dialog::MessageAnswer answer) {
  std::lock_guard lock(mutex_);
  message_answers_.push_back(answer);
}

std::vector<DialogRecord> HeadlessBackend::dialogs() const {
  std::lock_guard lock(mutex_);
  return dialogs_;
}

// True once at least count dialogs have ever opened, closed ones included; false if the timeout
// passes first.
bool HeadlessBackend::wait_dialogs(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return dialog_shown_.wait_for(lock, timeout, [&] { return dialogs_.size() >= count; });
}

bool HeadlessBackend::answer_file_dialog(int id, std::optional<dialog::FileChoice> answer) {
  {
    std::lock_guard lock(mutex_);
    const auto found = open_dialogs_.find(id);
    if (found == open_dialogs_.end() || !std::holds_alternative<FileDialogDone>(found->second)) {
      return false;
    }
  }
  // The answer lands from the loop; if the dialog has closed by then, close_dialog finds nothing
  // and does nothing.
  return do_post([this, id, answer = std::move(answer)]() mutable { close_dialog(id, answer); });
}

bool HeadlessBackend::answer_message_dialog(int id, dialog::MessageAnswer answer) {
  {
    std::lock_guard lock(mutex_);
    const auto found = open_dialogs_.find(id);
    if (found == open_dialogs_.end() || !std::holds_alternative<MessageDialogDone>(found->second)) {
      return false;
    }
  }
  return do_post([this, id, answer] { close_dialog(id, answer); });
}

int HeadlessBackend::open_dialog(DialogRecord::Options options,
                                 std::variant<FileDialogDone, MessageDialogDone> done) {
  std::optional<std::variant<std::optional<dialog::FileChoice>, dialog::MessageAnswer>> scripted;
  int id = 0;
  {
    std::lock_guard lock(mutex_);
    // Ids start at 1 and equal the record's position plus one, which close_dialog relies on to
    // index dialogs_.
    id = static_cast<int>(dialogs_.size()) + 1;
    const bool file = std::holds_alternative<FileDialogDone>(done);
    // A scripted answer comes only from the queue for the dialog's own kind; the file and message
    // queues never mix.
    if (file && !file_answers_.empty()) {
      scripted = std::move(file_answers_.front());
      file_answers_.pop_front();
    } else if (!file && !message_answers_.empty()) {
      scripted = message_answers_.front();
      message_answers_.pop_front();
    }
    dialogs_.push_back(DialogRecord{id, std::move(options), true});
    open_dialogs_.emplace(id, std::move(done));
  }
  // Notified after unlocking, so wait_dialogs waiters can take the lock at once.
  dialog_shown_.notify_all();
  // A scripted answer is still delivered through the loop, so done never runs inside the show
  // call.
  if (scripted) {
    (void)do_post(
        [this, id, answer = std::move(*scripted)]() mutable { close_dialog(id, answer); });
  }
  return id;
}

void HeadlessBackend::close_dialog(
    int id, std::variant<std::optional<dialog::FileChoice>, dialog::MessageAnswer> answer) {
  std::variant<FileDialogDone, MessageDialogDone> done;
  {
    std::lock_guard lock(mutex_);
    const auto found = open_dialogs_.find(id);
    // A dialog already answered, or closed with the loop, is gone, so later answers are ignored.
    if (found == open_dialogs_.end()) return;
    done = std::move(found->second);
    open_dialogs_.erase(found);
    dialogs_[static_cast<std::size_t>(id - 1)].open = false;
  }
  if (auto* file = std::get_if<FileDialogDone>(&done)) {
    // An answer of the other kind, or an empty done callback, closes the dialog without calling
    // back.
    if (auto* choice = std::get_if<std::optional<dialog::FileChoice>>(&answer); choice && *file) {
      (*file)(std::move(*choice));
    }
  } else if (auto* message = std::get_if<MessageDialogDone>(&done)) {
    if (auto* pressed = std::get_if<dialog::MessageAnswer>(&answer); pressed && *message) {
      (*message)(*pressed);
    }
  }
}

// Always succeeds; no armed failure applies to dialogs.
std::expected<void, Error> HeadlessBackend::do_show_file_dialog(dialog::FileDialogOptions options,
                                                                FileDialogDone done) {
  (void)open_dialog(std::move(options), std::move(done));
  return {};
}

std::expected<void, Error> HeadlessBackend::do_show_message_dialog(
    dialog::MessageDialogOptions options, MessageDialogDone done) {
  (void)open_dialog(std::move(options), std::move(done));
  return {};
}

std::expected<void, Error> HeadlessBackend::do_toggle_maximize(WindowId id) {
  std::lock_guard lock(mutex_);
  WindowRecord* record = open_record(id);
  if (record == nullptr) return std::unexpected(unknown_window(id));
  // Each call flips the state, so two calls restore it.
  record->maximized = !record->maximized;
  return {};
}

std::expected<bool, Error> HeadlessBackend::do_is_maximized(WindowId id) {
  std::lock_guard lock(mutex_);
  WindowRecord* record = open_record(id);
  if (record == nullptr) return std::unexpected(unknown_window(id));
  return record->maximized;
}

}  // namespace pexo::fw::headless
