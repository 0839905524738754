// Posts arbitrary messages to the bridge of a running application on the
// headless backend, with the program's permission tables. The first byte picks
// the window ("main" or "other", both on the development origin; only "main"
// holds grants); the first "KEY" in the rest becomes the bridge key and every
// "DOC" the window's current document id.
//
// The decoder is checked against a plain JSON parse of the same text (which
// members, in which order, what they hold), and every message must end as the
// decoder says: dropped unanswered, rejected with the decoder's reason,
// announced, or dispatched, answered exactly once, on the loop's thread, with
// the arguments the decoder read reaching the command unchanged. The program's
// commands read their arguments as the real ones do.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include "framework/backends/headless/headless_backend.hpp"
#include "framework/bridge/bridge_message.hpp"
#include "framework/core/app.hpp"
#include "framework/core/builder.hpp"
#include "framework/core/webview_window.hpp"
#include "framework/plugins/plugin_args.hpp"
#include "manifest/permissions/permission_tables.hpp"
#include "src/lib/commands/command_args.hpp"

namespace {

namespace fw = pexo::fw;
namespace bridge = pexo::fw::bridge;
using Json = nlohmann::json;

constexpr std::string_view development = "http://localhost:3000/dashboard";

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "fuzz_bridge_message: %s\n", what);
  std::abort();
}

// --- the decoder against a plain parse ---

std::size_t nesting(const Json& value) {
  std::size_t deepest = 0;
  if (value.is_structured()) {
    for (const auto& child : value) deepest = std::max(deepest, nesting(child));
    return deepest + 1;
  }
  return 0;
}

enum class Kind { dropped, malformed, announcement, call, unparsed };

struct Expected {
  Kind kind = Kind::unparsed;
  Json message;  // the parsed object, for an announcement or a call
};

Expected expect(std::string_view text, std::string_view key) {
  std::vector<std::string> members;  // the message's member names, in order
  std::optional<Json> first_value;   // the value of the first member, when a scalar
  Json parsed;
  try {
    parsed = Json::parse(text, [&](int depth, Json::parse_event_t event, Json& value) {
      if (depth == 1 && event == Json::parse_event_t::key) members.push_back(value);
      if (depth == 1 && event == Json::parse_event_t::value && members.size() == 1 && !first_value)
        first_value = value;
      return true;
    });
  } catch (const Json::exception&) {  // a syntax error, or a number out of range
    return {};
  }
  if (!parsed.is_object() || members.empty() || members[0] != "key") return {Kind::dropped, {}};
  if (!first_value || !first_value->is_string() || *first_value != key) return {Kind::dropped, {}};
  for (std::size_t i = 0; i < members.size(); ++i) {
    const std::string& name = members[i];
    if (name != "key" && name != "doc" && name != "cmd" && name != "args")
      return {Kind::malformed, {}};
    for (std::size_t j = 0; j < i; ++j) {
      if (members[j] == name) return {Kind::malformed, {}};
    }
  }
  const auto doc = parsed.find("doc");
  if (doc == parsed.end() || !doc->is_string() || doc->get_ref<const std::string&>().empty() ||
      doc->get_ref<const std::string&>().size() > bridge::max_document_id_size) {
    return {Kind::malformed, {}};
  }
  const bool has_cmd = parsed.contains("cmd");
  const bool has_args = parsed.contains("args");
  if (has_cmd && !parsed["cmd"].is_string()) return {Kind::malformed, {}};
  if (has_args && (!has_cmd || nesting(parsed["args"]) > bridge::max_argument_depth))
    return {Kind::malformed, {}};
  return {has_cmd ? Kind::call : Kind::announcement, std::move(parsed)};
}

void check_decoder(const bridge::Message& decoded, const Expected& expected,
                   const bridge::BridgeKey& key) {
  switch (expected.kind) {
    case Kind::unparsed:
      if (std::holds_alternative<bridge::Announcement>(decoded) ||
          std::holds_alternative<bridge::Call>(decoded)) {
        fail("a text that is no JSON was taken as a message");
      }
      return;
    case Kind::dropped:
      if (!std::holds_alternative<bridge::Dropped>(decoded))
        fail("a message without the key was read");
      return;
    case Kind::malformed:
      if (!std::holds_alternative<bridge::Malformed>(decoded))
        fail("a malformed message was taken");
      if (std::get<bridge::Malformed>(decoded).reason.empty()) fail("a rejection without a reason");
      return;
    case Kind::announcement: {
      const auto* announcement = std::get_if<bridge::Announcement>(&decoded);
      if (announcement == nullptr || Json(announcement->document) != expected.message["doc"])
        fail("an announcement was not read as one");
      return;
    }
    case Kind::call: {
      const auto* call = std::get_if<bridge::Call>(&decoded);
      if (call == nullptr) fail("a call was not read as one");
      const Json& message = expected.message;
      const Json args = message.contains("args") ? message["args"] : Json::object();
      if (Json(call->document) != message["doc"] || Json(call->command) != message["cmd"] ||
          call->args != args)
        fail("a call was read with other contents than it holds");
      // The page script's own encoding of what was read reads back the same.
      if (bridge::decode_message(
              bridge::encode_call(key.text(), call->document, call->command, call->args), key) !=
          decoded) {
        fail("a call did not survive encoding and decoding");
      }
      return;
    }
  }
}

// --- the program's commands: they only read their arguments ---

struct Argument {
  std::string_view command;
  std::string_view key;
  bool list;
};
constexpr Argument arguments[] = {
    {"open_local_file", "filters", true},
    {"save_local_file", "base64Data", false},
    {"save_local_file", "suggestedName", false},
    {"read_local_file", "path", false},
    {"set_window_title", "title", false},
    {"set_session_cookie", "token", false},
    {"open_external", "url", false},
};

bool rejection_names(const std::string& text, std::string_view command, std::string_view key) {
  const std::string head =
      "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: ";
  return text.starts_with(head) && text.size() > head.size();
}

Json read_arguments(const std::string& command, const Json& args) {
  Json read = Json::array();
  for (const Argument& argument : arguments) {
    if (argument.command != command) continue;
    const Json* value = nullptr;
    if (args.is_object() && args.contains(argument.key)) value = &args[argument.key];
    if (argument.list) {
      const auto list = pexo::commands::string_list_arg(args, argument.command, argument.key);
      bool strings = value != nullptr && value->is_array();
      if (strings) {
        for (const auto& element : *value) strings = strings && element.is_string();
      }
      if (list.has_value() != strings) fail("a string list was misread");
      if (list && Json(*list) != *value) fail("a string list changed on reading");
      if (!list && !rejection_names(list.error(), argument.command, argument.key))
        fail("a list rejection names no key");
      read.push_back(list ? Json(*list) : Json(list.error()));
    } else {
      const auto text = pexo::commands::string_arg(args, argument.command, argument.key);
      if (text.has_value() != (value != nullptr && value->is_string()))
        fail("a string was misread");
      if (text && *text != value->get_ref<const std::string&>())
        fail("a string changed on reading");
      if (!text && !rejection_names(text.error(), argument.command, argument.key))
        fail("a rejection names no key");
      read.push_back(text ? Json(std::string(*text)) : Json(text.error()));
    }
    if (value != nullptr && pexo::commands::describe_json_value(*value).empty())
      fail("a value without a description");
  }
  return read;
}

// What reached a command, main thread only until the outcome is ready.
struct Seen {
  std::string command;
  Json args;
};

// The plug-ins' readers: a missing or null key is none, any other value must
// have the one type asked for.
void read_plugin_arguments(std::string_view command, const Json& args) {
  namespace plugins = pexo::fw::plugins;
  for (const std::string_view key : {"path", "title", "recursive", "rid"}) {
    const Json* value = nullptr;
    if (args.is_object() && args.contains(key) && !args[key].is_null()) value = &args[key];
    if (plugins::optional_value(args, key) != value) fail("a plug-in argument was looked up wrong");
    const auto check = [&](const auto& read, bool fits) {
      if (read.has_value() != fits) fail("a plug-in argument was misread");
      if (!read && !rejection_names(read.error(), command, key))
        fail("a plug-in rejection names no key");
    };
    const auto text = plugins::required_string(args, command, key);
    check(text, value != nullptr && value->is_string());
    if (text && Json(*text) != *value) fail("a plug-in string changed on reading");
    const auto maybe_text = plugins::optional_string(args, command, key);
    check(maybe_text, value == nullptr || value->is_string());
    if (maybe_text && maybe_text->has_value() != (value != nullptr)) fail("a string was invented");
    const auto flag = plugins::optional_bool(args, command, key);
    check(flag, value == nullptr || value->is_boolean());
    if (flag && *flag && Json(**flag) != *value) fail("a plug-in flag changed on reading");
    // JSON integers without a minus sign, up to 2^64 - 1, are unsigned.
    const auto number = plugins::required_unsigned(args, command, key);
    check(number, value != nullptr && value->is_number_integer() && value->dump()[0] != '-');
    if (number && Json(*number) != *value) fail("a plug-in number changed on reading");
  }
}

class RecordingPlugin final : public fw::Plugin {
 public:
  RecordingPlugin(std::string name, std::optional<Seen>& seen)
      : name_(std::move(name)), seen_(seen) {}
  [[nodiscard]] std::string_view name() const override { return name_; }
  bool handle(fw::PluginCall& call) override {
    seen_ = Seen{call.invoke.command, call.invoke.args};
    read_plugin_arguments(call.command, call.invoke.args);
    call.invoke.reply.resolve(call.command);
    return true;
  }

 private:
  std::string name_;
  std::optional<Seen>& seen_;
};

// --- the application, running on a thread of its own for the whole run ---

struct Harness {
  fw::headless::HeadlessBackend* page = nullptr;
  std::optional<fw::AppHandle> handle;
  std::thread loop;
  std::string key;
  std::optional<bridge::BridgeKey> decoder_key;  // another key of the same length
  std::optional<Seen> seen;
};

Harness* harness = nullptr;  // lives until exit

fw::headless::PageOutcome post(std::string_view label, std::string text);

void start() {
  harness = new Harness;
  std::promise<void> ready;
  harness->loop = std::thread([&ready] {
    fw::AppManifest manifest;
    manifest.settings.product_name = "Bridge Fuzz";
    manifest.settings.identifier = "com.example.bridge-fuzz";
    pexo::manifest::fill_permission_authority(manifest.authority);
    auto backend = std::make_unique<fw::headless::HeadlessBackend>();
    harness->page = backend.get();
    fw::Builder builder;
    for (const char* name : {"shell", "dialog", "fs", "opener"})
      builder.plugin(std::make_unique<RecordingPlugin>(name, harness->seen));
    builder
        .invoke_handler([](fw::Invoke& call) {
          harness->seen = Seen{call.command, call.args};
          call.reply.resolve(read_arguments(call.command, call.args));
          return true;
        })
        .setup([](const fw::AppHandle& app) -> std::expected<void, std::string> {
          for (const char* label : {"main", "other"}) {
            fw::WindowSettings settings;
            settings.label = label;
            settings.url = "about:blank";
            auto window = fw::WebviewWindow::create(app, settings);
            if (!window) return std::unexpected(window.error().message);
          }
          return {};
        })
        .backend(std::move(backend));
    auto app = builder.build(std::move(manifest));
    if (!app) fail("the application was not built");
    harness->handle = app->handle();
    (void)app->run([&ready](const fw::AppHandle&, const fw::RunEvent& event) {
      if (std::holds_alternative<fw::run_event::Ready>(event)) ready.set_value();
    });
  });
  ready.get_future().wait();
  auto& page = *harness->page;
  for (const char* label : {"main", "other"}) page.simulate_commit(label, std::string(development));
  // A message posted after the commits is handled after them: the windows'
  // documents are known from here on.
  for (const char* label : {"main", "other"}) {
    (void)post(label, "");
    if (page.window(label)->document.empty()) fail("a window's document was not announced");
  }
  // The key is in the page script the core injects into every page.
  const std::string script = page.page_scripts().at(0);
  const std::size_t at = script.find("const key = '");
  if (at == std::string::npos) fail("no key in the page script");
  harness->key = script.substr(at + 13, 32);
  harness->decoder_key = *bridge::BridgeKey::draw();
  if (harness->decoder_key->text().size() != harness->key.size()) fail("keys of two lengths");
  std::atexit([] {
    harness->handle->exit(0);
    harness->loop.join();
  });
}

fw::headless::PageOutcome post(std::string_view label, std::string text) {
  auto outcome = harness->page->simulate_message(label, std::move(text));
  if (outcome.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
    fail("no outcome within 10 s");
  return outcome.get();
}

std::string with(std::string text, std::string_view key, std::string_view document) {
  if (const auto at = text.find("KEY"); at != std::string::npos) text.replace(at, 3, key);
  for (std::size_t at = text.find("DOC"); at != std::string::npos;
       at = text.find("DOC", at + document.size())) {
    text.replace(at, 3, document);
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (harness == nullptr) start();
  if (size < 1) return 0;
  const std::string_view label = data[0] % 2 == 0 ? "main" : "other";
  const std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);
  auto& page = *harness->page;
  const std::string document = page.window(label)->document;

  const std::string decoder_text = with(body, harness->decoder_key->text(), document);
  const bridge::Message decoded = bridge::decode_message(decoder_text, *harness->decoder_key);
  check_decoder(decoded, expect(decoder_text, harness->decoder_key->text()), *harness->decoder_key);

  harness->seen.reset();
  const auto outcome = post(label, with(body, harness->key, document));
  if (page.misdelivered_answers() != 0) fail("an answer off the loop or given twice");
  std::visit(
      [&](const auto& message) {
        using T = std::decay_t<decltype(message)>;
        if constexpr (std::is_same_v<T, bridge::Dropped>) {
          if (outcome) fail("a dropped message was answered");
        } else if constexpr (std::is_same_v<T, bridge::Malformed>) {
          if (outcome != fw::PageAnswer::rejected(message.reason))
            fail("a malformed message was not rejected with its reason");
        } else if constexpr (std::is_same_v<T, bridge::Announcement>) {
          if (outcome != fw::PageAnswer::resolved("null")) fail("an announcement was not answered");
          // Keep the window's own document among those the bridge remembers.
          page.simulate_commit(label, std::string(development));
          (void)post(label, "");
        } else {
          if (!outcome) fail("a call went unanswered");
          if (harness->seen &&
              (harness->seen->command != message.command || harness->seen->args != message.args))
            fail("a command was handed other arguments than the call held");
        }
      },
      decoded);
  return 0;
}
