/*
 * Out-of-line entry points that fix the round counts of the header templates: SipHash-2-4 with 64-
 * or 128-bit output, and SipHash-1-3 with 128-bit output for bytes or text.
 */
#include "siphash/siphash.hpp"

namespace pexo::siphash {

std::uint64_t siphash24_64(std::uint64_t key0, std::uint64_t key1,
                           std::span<const std::uint8_t> bytes) {
  return hash64<2, 4>(key0, key1, bytes);
}

Hash128 siphash24_128(std::uint64_t key0, std::uint64_t key1, std::span<const std::uint8_t> bytes) {
  return hash128<2, 4>(key0, key1, bytes);
}

Hash128 siphash13_128(std::uint64_t key0, std::uint64_t key1, std::span<const std::uint8_t> bytes) {
  return hash128<1, 3>(key0, key1, bytes);
}

Hash128 siphash13_128(std::uint64_t key0, std::uint64_t key1, std::string_view text) {
  // The text's chars are reinterpreted as unsigned bytes in place, with no copy, and hashed with
  // length text.size().
  const auto* data = reinterpret_cast<const std::uint8_t*>(text.data());
  return hash128<1, 3>(key0, key1, std::span<const std::uint8_t>(data, text.size()));
}

}  // namespace pexo::siphash
