/*
 * Test helpers for the shell: ScopedEnv swaps one environment variable for a scope, StderrCapture
 * sends file descriptor 2 to a temporary file, and TempFolder makes a scratch directory.
 * ShellApp::run builds the program, or a copy with a test opener, on the headless backend. On
 * Ready it starts a driver thread that commits the page, runs the test body and then exits the
 * app. The body reaches the app through call, call_async, on_main and call_direct, which use
 * backend_ and handle_, so those helpers work only inside drive.
 */
#include "shell_app.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <utility>

#include "framework/core/builder.hpp"
#include "framework/core/named_thread.hpp"
#include "framework/plugins/dialog_plugin.hpp"
#include "framework/plugins/fs_plugin.hpp"
#include "framework/plugins/shell_plugin.hpp"
#include "manifest/build_manifest.hpp"
#include "manifest/bundled_assets.hpp"
#include "src/lib/build_app.hpp"
#include "src/lib/invoke_handler.hpp"
#include "src/lib/pending_file.hpp"
#include "src/lib/setup_app.hpp"

namespace pexo::shell_test {
namespace {

using namespace std::chrono_literals;

// The program's assembly with another opener in place of the system's.
fw::App build_with_launcher(std::optional<std::string> pending, fw::plugins::UrlLauncher launcher,
                            std::unique_ptr<fw::Backend> backend) {
  fw::Builder builder;
  builder.backend(std::move(backend));
  // Plug-ins go in the same order that the BuildApp test expects from build_app, with the given
  // launcher passed to the opener.
  builder.plugin(std::make_unique<fw::plugins::ShellPlugin>())
      .plugin(std::make_unique<fw::plugins::DialogPlugin>())
      .plugin(std::make_unique<fw::plugins::FsPlugin>())
      .plugin(std::make_unique<fw::plugins::OpenerPlugin>(std::move(launcher)));
  builder.manage(std::make_shared<shell::PendingFile>(std::move(pending)));
  builder.invoke_handler(shell::invoke_handler);
  builder.setup(shell::setup_app);
  // The manifest is built on a thread named "manifest" with an 8 MiB stack (8 << 20 = 8,388,608
  // bytes).
  auto manifest = fw::run_on_named_thread(
      "manifest", 8U << 20U, [] { return manifest::build_manifest(manifest::bundled_assets()); });
  EXPECT_TRUE(manifest);
  auto app = builder.build(std::move(*manifest));
  EXPECT_TRUE(app);
  return std::move(*app);
}

}  // namespace

ScopedEnv::ScopedEnv(std::string name, const std::optional<std::string>& value)
    : name_(std::move(name)) {
  if (const char* old = std::getenv(name_.c_str())) old_ = old;
  if (value) {
    ::setenv(name_.c_str(), value->c_str(), 1);
  } else {
    ::unsetenv(name_.c_str());
  }
}

ScopedEnv::~ScopedEnv() {
  if (old_) {
    ::setenv(name_.c_str(), old_->c_str(), 1);
  } else {
    ::unsetenv(name_.c_str());
  }
}

StderrCapture::StderrCapture() {
  char pattern[] = "/tmp/pexo-stderr-XXXXXX";
  // mkstemp replaces the XXXXXX in pattern, so pattern holds the real file name afterwards.
  const int fd = ::mkstemp(pattern);
  if (fd < 0) {
    ADD_FAILURE() << "cannot make a file for standard error";
    return;
  }
  file_ = pattern;
  // The original stderr is duplicated first so the destructor can put it back; fd can then be
  // closed, since descriptor 2 now refers to the file.
  saved_ = ::dup(STDERR_FILENO);
  ::dup2(fd, STDERR_FILENO);
  ::close(fd);
}

StderrCapture::~StderrCapture() {
  // Descriptor 2 is put back only when a duplicate was saved.
  if (saved_ >= 0) {
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
  }
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing inside a destructor.
  std::filesystem::remove(file_, ignored);
}

std::string StderrCapture::text() const {
  return read_whole(file_);
}

std::vector<std::string> StderrCapture::pexo_lines() const {
  std::vector<std::string> lines;
  std::istringstream in(text());
  for (std::string line; std::getline(in, line);) {
    // Only lines that start with "[pexo] " are kept, and the prefix stays in each line.
    if (line.starts_with("[pexo] ")) lines.push_back(line);
  }
  return lines;
}

TempFolder::TempFolder() {
  char pattern[] = "/tmp/pexo-shell-XXXXXX";
  // path_ is set only when mkdtemp succeeds.
  if (::mkdtemp(pattern) != nullptr) path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TempFolder::write(const std::string& name, const std::string& content) const {
  const auto file = path_ / name;
  // The temporary stream is flushed and closed at the end of this statement, so the file is
  // complete when its path is returned.
  std::ofstream(file, std::ios::binary) << content;
  return file;
}

std::string read_whole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

int ShellApp::run(Options options, const std::function<void(ShellApp& app)>& drive) {
  auto owned = std::make_unique<fw::headless::HeadlessBackend>();
  backend_ = owned.get();
  // A launcher in the options selects the test assembly; without one the program's own build_app
  // is used.
  fw::App app = options.launcher
                    ? build_with_launcher(std::move(options.pending_file),
                                          std::move(options.launcher), std::move(owned))
                    : shell::build_app(std::move(options.pending_file), std::move(owned));
  handle_ = app.handle();
  main_thread_ = std::this_thread::get_id();
  std::thread driver;
  const int code = app.run([&](const fw::AppHandle& running, const fw::RunEvent& event) {
    if (!std::holds_alternative<fw::run_event::Ready>(event)) return;
    // The body runs on its own thread so the main thread keeps running the event loop the calls
    // need; the page is committed before drive, and exit(0) ends run once drive returns.
    driver = std::thread([this, running, &drive] {
      backend_->simulate_commit("main", std::string(development_page));
      drive(*this);
      running.exit(0);
    });
  });
  // The driver exists only if Ready was delivered; joining it before returning keeps drive, which
  // the thread holds by reference, alive while the thread uses it.
  if (driver.joinable()) driver.join();
  // Checks that no answer from the page reached the wrong call.
  EXPECT_EQ(backend_->misdelivered_answers(), 0);
  return code;
}

std::future<fw::headless::PageOutcome> ShellApp::call_async(std::string command,
                                                            nlohmann::json args) {
  return backend_->simulate_call("main", std::move(command), std::move(args));
}

fw::headless::PageOutcome ShellApp::call(std::string command, nlohmann::json args) {
  auto future = call_async(std::move(command), std::move(args));
  // After 30 seconds without an answer, the test is marked failed and an empty outcome is
  // returned.
  if (future.wait_for(30s) != std::future_status::ready) {
    ADD_FAILURE() << "no answer within 30 s";
    return std::nullopt;
  }
  return future.get();
}

void ShellApp::on_main(const std::function<void()>& work) {
  std::promise<void> done;
  auto finished = done.get_future();
  // Runs work on the main thread through the app handle and blocks until it has finished.
  ASSERT_TRUE(handle_->post([&] {
    work();
    done.set_value();
  }));
  ASSERT_EQ(finished.wait_for(30s), std::future_status::ready);
}

DirectCall ShellApp::call_direct(std::string command, nlohmann::json args,
                                 std::optional<fw::WebviewWindow> webview) {
  DirectCall result;
  // The promise is shared so the reply callback can still fill it after call_direct returns, if
  // the handler answers later or from another thread.
  auto promise = std::make_shared<std::promise<std::pair<fw::ReplyValue, std::thread::id>>>();
  result.answer = promise->get_future();
  on_main([&] {
    // Without a given webview the call comes from the "main" window.
    std::optional<fw::WebviewWindow> from = webview ? webview : handle_->webview_window("main");
    if (!from) {
      ADD_FAILURE() << "no window to call from";
      return;
    }
    fw::Invoke call{std::move(command), std::move(args), fw::Reply([promise](fw::ReplyValue value) {
                      promise->set_value({std::move(value), std::this_thread::get_id()});
                    }),
                    *from};
    result.dispatcher_thread = std::this_thread::get_id();
    result.handled = shell::invoke_handler(call);
    // reply_left_with_caller is true when invoke_handler returned without answering the reply, so
    // the answer arrives later through the promise.
    result.reply_left_with_caller = !call.reply.answered();
  });
  return result;
}

// Wraps JSON text as the outcome a page gets when a call resolves, for comparing with call
// results.
fw::headless::PageOutcome resolved(std::string json_text) {
  return fw::PageAnswer::resolved(std::move(json_text));
}

fw::headless::PageOutcome rejected(std::string text) {
  return fw::PageAnswer::rejected(std::move(text));
}

}  // namespace pexo::shell_test
