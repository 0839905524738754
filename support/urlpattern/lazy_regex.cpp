#include "urlpattern/lazy_regex.hpp"

#include <memory>
#include <utility>

namespace pexo::urlpattern {

LazyRegex::LazyRegex(std::string source, regex::Flags flags) noexcept
    : source_(std::move(source)), flags_(flags) {}

LazyRegex::LazyRegex(std::string source, regex::Flags flags, regex::Regex compiled)
    : source_(std::move(source)), flags_(flags), compiled_(new regex::Regex(std::move(compiled))) {}

// Moves happen before the expression is shared, so plain loads and stores
// suffice; an exchange would cost a locked instruction each.
LazyRegex::LazyRegex(LazyRegex&& other) noexcept
    : source_(std::move(other.source_)),
      flags_(other.flags_),
      compiled_(other.compiled_.load(std::memory_order_relaxed)) {
  other.compiled_.store(nullptr, std::memory_order_relaxed);
}

LazyRegex& LazyRegex::operator=(LazyRegex&& other) noexcept {
  if (this != &other) {
    source_ = std::move(other.source_);
    flags_ = other.flags_;
    delete compiled_.load(std::memory_order_relaxed);
    compiled_.store(other.compiled_.load(std::memory_order_relaxed), std::memory_order_relaxed);
    other.compiled_.store(nullptr, std::memory_order_relaxed);
  }
  return *this;
}

LazyRegex::~LazyRegex() {
  delete compiled_.load(std::memory_order_relaxed);
}

const regex::Regex* LazyRegex::get() const noexcept {
  regex::Regex* ready = compiled_.load(std::memory_order_acquire);
  // Generated sources are never empty: an empty one means there is no expression.
  if (ready != nullptr || source_.empty()) return ready;
  try {
    std::expected<regex::Regex, regex::Error> compiled = regex::Regex::compile(source_, flags_);
    if (!compiled) return nullptr;
    auto mine = std::make_unique<regex::Regex>(std::move(*compiled));
    // The first thread to finish publishes its expression; a thread that
    // loses the race drops its own copy and uses the winner's.
    if (compiled_.compare_exchange_strong(ready, mine.get(), std::memory_order_acq_rel,
                                          std::memory_order_acquire)) {
      return mine.release();
    }
    return ready;
  } catch (...) {
    // Only a failed allocation gets here; a later call tries again.
    return nullptr;
  }
}

bool LazyRegex::is_compiled() const noexcept {
  return compiled_.load(std::memory_order_acquire) != nullptr;
}

}  // namespace pexo::urlpattern
