#include "framework/bridge/bridge_key.hpp"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace pexo::fw::bridge {

std::expected<BridgeKey, std::string> BridgeKey::draw() {
  std::array<std::uint8_t, byte_count> bytes{};
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    // Blocks only until the kernel's pool is first initialised; a request of
    // this size is never cut short otherwise, but a signal may interrupt it.
    const ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(std::string("the system's random source failed: ") +
                             std::strerror(errno));
    }
    filled += static_cast<std::size_t>(got);
  }
  static constexpr std::string_view digits = "0123456789abcdef";
  std::string text;
  text.reserve(2 * byte_count);
  for (const std::uint8_t byte : bytes) {
    text.push_back(digits[byte >> 4U]);
    text.push_back(digits[byte & 0x0FU]);
  }
  return BridgeKey(std::move(text));
}

bool BridgeKey::matches(std::string_view candidate) const noexcept {
  if (candidate.size() != text_.size()) return false;
  unsigned difference = 0;
  for (std::size_t i = 0; i < text_.size(); ++i) {
    difference |= static_cast<unsigned>(static_cast<unsigned char>(text_[i]) ^
                                        static_cast<unsigned char>(candidate[i]));
  }
  return difference == 0;
}

}  // namespace pexo::fw::bridge
