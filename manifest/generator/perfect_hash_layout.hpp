// Lays keys out in a perfect-hash map by the hash-and-displace (CHD) search.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "manifest/perfect_hash.hpp"

namespace pexo::manifest::generator {

struct PerfectHashLayout {
  std::uint64_t hash_key = 0;
  std::vector<Displacement> displacements;
  // slots[i] is the index, in the input, of the key stored in entry i.
  std::vector<std::size_t> slots;
};

// The hash key the search tries first; the next keys follow it by one.
inline constexpr std::uint64_t first_hash_key = 0x5045'584f'5241'5655;  // "PEXORAVU"

// One entry per key and about one displacement pair per five keys. No keys
// give no pairs, so every lookup misses. Fails for duplicate keys, and when no
// hash key of the few it tries separates the keys.
[[nodiscard]] std::expected<PerfectHashLayout, std::string> lay_out_perfect_hash(
    std::span<const std::string_view> keys, std::uint64_t hash_key = first_hash_key);

}  // namespace pexo::manifest::generator
