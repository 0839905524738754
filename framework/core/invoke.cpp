#include "framework/core/invoke.hpp"

#include <atomic>
#include <utility>

namespace pexo::fw {

struct Reply::State {
  std::function<void(ReplyValue)> deliver;
  std::atomic<bool> answered{false};
};

Reply::Reply(std::function<void(ReplyValue)> deliver) : state_(std::make_unique<State>()) {
  state_->deliver = std::move(deliver);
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
  if (!state_ || state_->answered.exchange(true)) return false;
  if (state_->deliver) state_->deliver(std::move(value));
  return true;
}

bool Reply::answered() const {
  return !state_ || state_->answered.load();
}

}  // namespace pexo::fw
