// An application on the headless backend with the program's permission tables, driven like a page.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/backends/headless/headless_backend.hpp"
#include "framework/core/builder.hpp"

namespace pexo::bridge_test {

inline constexpr std::string_view production = "https://app.pexo-ravude.com/dashboard?x=1#top";
inline constexpr std::string_view development = "http://localhost:3000/dashboard";
inline constexpr std::string_view other_port = "http://localhost:3001/dashboard";
inline constexpr std::string_view local_page = "pexo://localhost/index.html";

// A plug-in that records its calls and answers the commands it is given.
class RecordingPlugin final : public fw::Plugin {
 public:
  RecordingPlugin(std::string name, std::vector<std::string> handled)
      : name_(std::move(name)), handled_(std::move(handled)) {}
  [[nodiscard]] std::string_view name() const override { return name_; }
  bool handle(fw::PluginCall& call) override;

  struct Seen {
    std::string command;
    std::string invoke_command;
    std::size_t grants = 0;
    std::string window;
  };
  std::vector<Seen> seen;  // main thread

 private:
  std::string name_;
  std::vector<std::string> handled_;
};

class BridgeApp {
 public:
  // Builds the application: `handler` is the program's dispatcher, the
  // plug-ins are added in order. The setup hook opens the windows labelled
  // `labels` on about:blank.
  explicit BridgeApp(fw::InvokeHandler handler,
                     std::vector<std::unique_ptr<fw::Plugin>> plugins = {},
                     std::vector<std::string> labels = {"main"});

  // Runs the loop; `drive` runs on a thread of its own once the windows are
  // open, then the loop ends.
  void run(const std::function<void(fw::headless::HeadlessBackend& page)>& drive);

  [[nodiscard]] fw::AppHandle handle() const { return app_->handle(); }
  fw::headless::HeadlessBackend& backend() { return *backend_; }

 private:
  fw::headless::HeadlessBackend* backend_ = nullptr;
  std::optional<fw::App> app_;
};

// Waits for the outcome (at most 30 s; none when it did not come).
[[nodiscard]] fw::headless::PageOutcome wait(std::future<fw::headless::PageOutcome> future);

[[nodiscard]] fw::PageAnswer resolved(std::string json_text);
[[nodiscard]] fw::PageAnswer rejected(std::string text);

}  // namespace pexo::bridge_test
