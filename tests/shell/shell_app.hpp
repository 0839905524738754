// The program's application on the headless backend, driven like its page, with the
// diagnostic lines it writes to standard error caught.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "framework/backends/headless/headless_backend.hpp"
#include "framework/core/app_handle.hpp"
#include "framework/core/invoke.hpp"
#include "framework/core/webview_window.hpp"
#include "framework/plugins/opener_plugin.hpp"

namespace pexo::shell_test {

inline constexpr std::string_view development_page = "http://localhost:3000/dashboard";

// Sets an environment variable (or unsets it for none) for one scope.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, const std::optional<std::string>& value);
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  ~ScopedEnv();

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// Standard error sent to a file while this lives.
class StderrCapture {
 public:
  StderrCapture();
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;
  ~StderrCapture();

  // Everything written so far.
  [[nodiscard]] std::string text() const;
  // The lines that begin with "[pexo] ", in order.
  [[nodiscard]] std::vector<std::string> pexo_lines() const;

 private:
  std::filesystem::path file_;
  int saved_ = -1;
};

// A fresh folder, removed with everything in it.
class TempFolder {
 public:
  TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder();
  [[nodiscard]] const std::filesystem::path& path() const { return path_; }
  // Writes `content` to the file `name` in the folder and returns its path.
  std::filesystem::path write(const std::string& name, const std::string& content) const;

 private:
  std::filesystem::path path_;
};

[[nodiscard]] std::string read_whole(const std::filesystem::path& path);

// What a direct call of the dispatcher gave.
struct DirectCall {
  bool handled = false;
  std::thread::id dispatcher_thread;  // where invoke_handler ran
  // The call's reply channel was still with the caller, unanswered and not
  // moved away, when invoke_handler returned.
  bool reply_left_with_caller = false;
  std::future<std::pair<fw::ReplyValue, std::thread::id>> answer;  // and on which thread
};

class ShellApp {
 public:
  struct Options {
    std::optional<std::string> pending_file{};
    // None: the program's own opener (the system's handler); otherwise an
    // opener plug-in that hands addresses to this instead.
    fw::plugins::UrlLauncher launcher{};
  };

  // Builds the application as the program does (the same plug-ins, state,
  // dispatcher and setup hook) on a headless backend, runs its loop on this
  // thread and `drive` on a thread of its own once the main window is open
  // and committed to the development page; the loop ends when `drive`
  // returns. Returns the loop's exit code.
  int run(Options options, const std::function<void(ShellApp& app)>& drive);

  fw::headless::HeadlessBackend& page() { return *backend_; }
  [[nodiscard]] const fw::AppHandle& handle() const { return *handle_; }
  [[nodiscard]] std::thread::id main_thread() const { return main_thread_; }

  // The page's call through the bridge; the answer as the page receives it
  // (waits up to 30 s; none when none came).
  [[nodiscard]] fw::headless::PageOutcome call(std::string command,
                                               nlohmann::json args = nlohmann::json::object());
  [[nodiscard]] std::future<fw::headless::PageOutcome> call_async(
      std::string command, nlohmann::json args = nlohmann::json::object());

  // The dispatcher called on the main thread with a call from `webview`
  // (none: the main window), past the bridge.
  [[nodiscard]] DirectCall call_direct(std::string command, nlohmann::json args,
                                       std::optional<fw::WebviewWindow> webview = std::nullopt);

  // Runs `work` on the main thread and waits for it.
  void on_main(const std::function<void()>& work);

 private:
  fw::headless::HeadlessBackend* backend_ = nullptr;
  std::optional<fw::AppHandle> handle_;
  std::thread::id main_thread_;
};

[[nodiscard]] fw::headless::PageOutcome resolved(std::string json_text);
[[nodiscard]] fw::headless::PageOutcome rejected(std::string text);

}  // namespace pexo::shell_test
