/*
 * Hashes a key into the three words of a perfect-hash lookup and turns them, with a displacement
 * pair, into an entry slot.
 */
#include "manifest/perfect_hash.hpp"

#include "siphash/siphash.hpp"

namespace pexo::manifest {

KeyHash hash_key_text(std::string_view key, std::uint64_t hash_key) noexcept {
  const siphash::Hash128 hash = siphash::siphash13_128(0, hash_key, key);
  // g takes the first half's upper 32 bits, f1 its lower 32 bits, and f2 the second half's lower
  // 32 bits.
  return KeyHash{
      .g = static_cast<std::uint32_t>(hash.first >> 32),
      .f1 = static_cast<std::uint32_t>(hash.first),
      .f2 = static_cast<std::uint32_t>(hash.second),
  };
}

std::uint32_t displaced_index(const KeyHash& hash, Displacement displacement,
                              std::uint32_t entry_count) noexcept {
  // Unsigned 32-bit operands wrap; the remainder is taken after the wrap.
  const std::uint32_t mixed = hash.f2 + displacement.d2 + hash.f1 * displacement.d1;
  return mixed % entry_count;
}

}  // namespace pexo::manifest
