// The bridge key: a secret drawn once per application that every call of a page must carry.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

namespace pexo::fw::bridge {

// Never logged or shown: it has no stream operator, and its text is handed
// only to the page script that carries it.
class BridgeKey {
 public:
  static constexpr std::size_t byte_count = 16;

  // 16 bytes from the system's random source (getrandom), as 32 lower-case
  // hexadecimal digits. Fails only when the random source does, with its
  // description.
  [[nodiscard]] static std::expected<BridgeKey, std::string> draw();

  // Whether `candidate` is this key, in a time that does not depend on where
  // the two differ.
  [[nodiscard]] bool matches(std::string_view candidate) const noexcept;

  // The printable key, for the page script.
  [[nodiscard]] std::string_view text() const noexcept { return text_; }

 private:
  explicit BridgeKey(std::string text) : text_(std::move(text)) {}
  std::string text_;
};

}  // namespace pexo::fw::bridge
