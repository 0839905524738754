// A command call from a page: name, JSON arguments, the calling webview and a reply sent once.
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "framework/core/page_answer.hpp"
#include "framework/core/webview_window.hpp"

namespace pexo::fw {

// A JSON value resolves the page's call; an error text rejects it.
using ReplyValue = std::expected<nlohmann::json, std::string>;

// The reply channel of one call. Move-only; may be used and moved to any
// thread. Exactly one answer reaches the page: later answers are ignored, and a
// channel destroyed unanswered rejects the call with `unanswered_text`.
class Reply {
 public:
  static constexpr std::string_view unanswered_text = "the command ended without a reply";

  // `deliver` receives the one answer, on the thread that answers.
  explicit Reply(std::function<void(ReplyValue)> deliver);
  // The same for the bridge: `deliver` receives the answer as the page will,
  // serialised on the thread that answers.
  [[nodiscard]] static Reply to_page(std::function<void(PageAnswer)> deliver);
  Reply(Reply&&) noexcept;
  Reply& operator=(Reply&&) noexcept;
  Reply(const Reply&) = delete;
  Reply& operator=(const Reply&) = delete;
  ~Reply();

  // Each returns false when the call had been answered already.
  bool resolve(nlohmann::json value);
  bool reject(std::string text);
  bool send(ReplyValue value);
  // Resolves with a value the caller has serialised already (valid JSON in
  // UTF-8), so that a large answer (a 50 MB file as Base64) reaches the page
  // without being parsed and written again. A JSON value deliverer receives
  // it parsed; a text that does not parse then rejects with
  // `invalid_json_text`.
  bool resolve_json_text(std::string json_text);

  static constexpr std::string_view invalid_json_text = "the reply is not valid JSON";

  // True once an answer has been sent (or the channel was moved from).
  [[nodiscard]] bool answered() const;

 private:
  struct State;
  Reply() = default;
  std::unique_ptr<State> state_;
};

struct Invoke {
  std::string command;    // the command name as called
  nlohmann::json args;    // the argument object
  Reply reply;            // answers the call once
  WebviewWindow webview;  // the calling webview; webview.app() is the application
};

// The program's dispatcher: called on the main thread for each granted call
// that is no plug-in command. Returns false (not handled) without touching the
// call, which the framework then rejects with "Command {name} not found";
// returns true when it has answered the call or moved it elsewhere (a task).
using InvokeHandler = std::function<bool(Invoke& call)>;

}  // namespace pexo::fw
