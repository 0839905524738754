#include "urlpattern/lazy_regex.hpp"

#include <mutex>
#include <optional>
#include <utility>

namespace pexo::urlpattern {

struct LazyRegex::Slot {
  std::string source;
  regex::Flags flags;
  std::once_flag once;
  std::optional<regex::Regex> compiled;
};

LazyRegex::LazyRegex() = default;

LazyRegex::LazyRegex(std::string source, regex::Flags flags) : slot_(std::make_unique<Slot>()) {
  slot_->source = std::move(source);
  slot_->flags = flags;
}

LazyRegex::LazyRegex(regex::Regex compiled) : slot_(std::make_unique<Slot>()) {
  std::call_once(slot_->once, [&] { slot_->compiled = std::move(compiled); });
}

LazyRegex::LazyRegex(LazyRegex&&) noexcept = default;
LazyRegex& LazyRegex::operator=(LazyRegex&&) noexcept = default;
LazyRegex::~LazyRegex() = default;

const regex::Regex* LazyRegex::get() const noexcept {
  if (!slot_) return nullptr;
  Slot& slot = *slot_;
  try {
    std::call_once(slot.once, [&slot] {
      std::expected<regex::Regex, regex::Error> compiled =
          regex::Regex::compile(slot.source, slot.flags);
      if (compiled) slot.compiled = std::move(*compiled);
    });
  } catch (...) {
    // Only a failed allocation gets here; the flag stays unset, so a later
    // call tries again.
    return nullptr;
  }
  return slot.compiled ? &*slot.compiled : nullptr;
}

}  // namespace pexo::urlpattern
