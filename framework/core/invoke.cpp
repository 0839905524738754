#include "framework/core/invoke.hpp"

#include <atomic>
#include <utility>

namespace pexo::fw {
namespace {

std::string to_json_text(const nlohmann::json& value) {
  // A command's text that is not valid UTF-8 reaches the page with U+FFFD
  // rather than failing the answer.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

struct Reply::State {
  // One of the two is set.
  std::function<void(ReplyValue)> deliver_value;
  std::function<void(PageAnswer)> deliver_page;
  std::atomic<bool> answered{false};

  // Claims the one answer; false when it was given already.
  bool claim() { return !answered.exchange(true); }
};

Reply::Reply(std::function<void(ReplyValue)> deliver) : state_(std::make_unique<State>()) {
  state_->deliver_value = std::move(deliver);
}

Reply Reply::to_page(std::function<void(PageAnswer)> deliver) {
  Reply reply;
  reply.state_ = std::make_unique<State>();
  reply.state_->deliver_page = std::move(deliver);
  return reply;
}

Reply::Reply(Reply&&) noexcept = default;

Reply& Reply::operator=(Reply&& other) noexcept {
  if (this != &other) {
    // The call this channel held must not be left hanging.
    if (state_) send(std::unexpected(std::string(unanswered_text)));
    state_ = std::move(other.state_);
  }
  return *this;
}

Reply::~Reply() {
  if (state_) send(std::unexpected(std::string(unanswered_text)));
}

bool Reply::resolve(nlohmann::json value) {
  return send(std::move(value));
}

bool Reply::reject(std::string text) {
  return send(std::unexpected(std::move(text)));
}

bool Reply::send(ReplyValue value) {
  if (!state_ || !state_->claim()) return false;
  if (state_->deliver_page) {
    state_->deliver_page(value ? PageAnswer::resolved(to_json_text(*value))
                               : PageAnswer::rejected(std::move(value.error())));
  } else if (state_->deliver_value) {
    state_->deliver_value(std::move(value));
  }
  return true;
}

bool Reply::resolve_json_text(std::string json_text) {
  if (!state_ || !state_->claim()) return false;
  if (state_->deliver_page) {
    state_->deliver_page(PageAnswer::resolved(std::move(json_text)));
  } else if (state_->deliver_value) {
    auto parsed = nlohmann::json::parse(json_text, nullptr, false);
    if (parsed.is_discarded()) {
      state_->deliver_value(std::unexpected(std::string(invalid_json_text)));
    } else {
      state_->deliver_value(std::move(parsed));
    }
  }
  return true;
}

bool Reply::answered() const {
  return !state_ || state_->answered.load();
}

}  // namespace pexo::fw
