// The perfect-hash map the program's constant tables are laid out in: path keys
// to values, one hash and one comparison per lookup.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace pexo::manifest {

struct Displacement {
  std::uint32_t d1 = 0;
  std::uint32_t d2 = 0;
};

// The three numbers a key's SipHash-1-3-128 yields: g picks the displacement
// pair, f1 and f2 are displaced into the entry index.
struct KeyHash {
  std::uint32_t g = 0;
  std::uint32_t f1 = 0;
  std::uint32_t f2 = 0;
};

// Hashes the key's bytes alone (no length prefix, no terminator) with key
// words 0 and `hash_key`.
[[nodiscard]] KeyHash hash_key_text(std::string_view key, std::uint64_t hash_key) noexcept;

// (f2 + d2 + f1 * d1) mod entry_count in wrapping 32-bit arithmetic;
// entry_count must not be 0.
[[nodiscard]] std::uint32_t displaced_index(const KeyHash& hash, Displacement displacement,
                                            std::uint32_t entry_count) noexcept;

template <typename Value>
struct PerfectHashEntry {
  std::string_view key;
  Value value;
};

template <typename Value>
struct PerfectHashMap {
  std::uint64_t hash_key = 0;
  std::span<const Displacement> displacements;
  std::span<const PerfectHashEntry<Value>> entries;

  // The entry stored under exactly `key`, or null.
  [[nodiscard]] const PerfectHashEntry<Value>* find(std::string_view key) const noexcept {
    // Without displacements no key is present (an empty table has no pairs).
    if (displacements.empty() || entries.empty()) return nullptr;
    const KeyHash hash = hash_key_text(key, hash_key);
    const Displacement displacement = displacements[hash.g % displacements.size()];
    const auto count = static_cast<std::uint32_t>(entries.size());
    const PerfectHashEntry<Value>& entry = entries[displaced_index(hash, displacement, count)];
    return entry.key == key ? &entry : nullptr;
  }
};

}  // namespace pexo::manifest
