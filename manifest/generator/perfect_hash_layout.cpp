/*
 * Searches for a hash-and-displace layout. Keys are hashed with a seed and grouped into buckets by
 * the g part of the hash. Each bucket, largest first, takes the first displacement pair that sends
 * all its keys to free entries. If any bucket finds none, the next seed is tried, up to a fixed
 * count.
 */
#include "manifest/generator/perfect_hash_layout.hpp"

#include <algorithm>
#include <limits>
#include <optional>
#include <unordered_set>

namespace pexo::manifest::generator {
namespace {

// Keys per displacement pair: fewer pairs make a smaller table and a longer search.
constexpr std::size_t keys_per_pair = 5;
constexpr int hash_keys_to_try = 64;

// Tries one hash key; none when some bucket finds no displacement onto free entries.
std::optional<PerfectHashLayout> try_hash_key(std::span<const std::string_view> keys,
                                              std::uint64_t hash_key) {
  const std::size_t count = keys.size();
  const auto entry_count = static_cast<std::uint32_t>(count);
  // Rounded up: 12 keys give (12 + 4) / 5 = 3 pairs, and no keys give none.
  const std::size_t pair_count = (count + keys_per_pair - 1) / keys_per_pair;

  std::vector<KeyHash> hashes;
  hashes.reserve(count);
  std::vector<std::vector<std::size_t>> buckets(pair_count);
  for (std::size_t i = 0; i < count; ++i) {
    hashes.push_back(hash_key_text(keys[i], hash_key));
    buckets[hashes.back().g % pair_count].push_back(i);
  }
  // Largest buckets first, while most entries are still free.
  std::vector<std::size_t> order(pair_count);
  for (std::size_t i = 0; i < pair_count; ++i) order[i] = i;
  std::ranges::stable_sort(order, std::greater<>{},
                           [&](std::size_t b) { return buckets[b].size(); });

  constexpr std::size_t free_slot = std::numeric_limits<std::size_t>::max();
  PerfectHashLayout layout{.hash_key = hash_key,
                           .displacements = std::vector<Displacement>(pair_count),
                           .slots = std::vector<std::size_t>(count, free_slot)};
  // Entries a trial claims are stamped with its number, so a bucket whose keys
  // collide among themselves is noticed without clearing anything between trials.
  std::vector<std::uint64_t> claimed_by(count, 0);
  std::uint64_t trial = 0;
  std::vector<std::uint32_t> targets;
  for (const std::size_t b : order) {
    const std::vector<std::size_t>& bucket = buckets[b];
    // Buckets are sorted largest first, so the first empty bucket means every later one is empty
    // too.
    if (bucket.empty()) break;
    bool placed = false;
    // Up to entry_count squared pairs are tried, d1 outer and d2 inner, and the first one that
    // fits is kept.
    for (std::uint32_t d1 = 0; d1 < entry_count && !placed; ++d1) {
      for (std::uint32_t d2 = 0; d2 < entry_count && !placed; ++d2) {
        ++trial;
        targets.clear();
        bool fits = true;
        for (const std::size_t key : bucket) {
          const std::uint32_t index = displaced_index(hashes[key], {d1, d2}, entry_count);
          // A trial fails when an entry is taken by an earlier bucket, or was claimed in this same
          // trial by another key of this bucket.
          if (layout.slots[index] != free_slot || claimed_by[index] == trial) {
            fits = false;
            break;
          }
          claimed_by[index] = trial;
          targets.push_back(index);
        }
        if (!fits) continue;
        // Only a fully fitting trial writes to slots, so failed trials leave the layout as it was.
        for (std::size_t k = 0; k < bucket.size(); ++k) layout.slots[targets[k]] = bucket[k];
        layout.displacements[b] = Displacement{d1, d2};
        placed = true;
      }
    }
    if (!placed) return std::nullopt;
  }
  return layout;
}

}  // namespace

std::expected<PerfectHashLayout, std::string> lay_out_perfect_hash(
    std::span<const std::string_view> keys, std::uint64_t hash_key) {
  if (keys.size() > std::numeric_limits<std::uint32_t>::max()) {
    return std::unexpected("too many keys for 32-bit entry indexes");
  }
  std::unordered_set<std::string_view> seen;
  for (const std::string_view key : keys) {
    // Equal keys hash alike and always land on the same entry, so no seed could separate them.
    // They are rejected before searching.
    if (!seen.insert(key).second) return std::unexpected("duplicate key " + std::string(key));
  }
  for (int attempt = 0; attempt < hash_keys_to_try; ++attempt) {
    if (auto layout = try_hash_key(keys, hash_key)) return std::move(*layout);
    // Seeds run consecutively from the given one, e.g. first_hash_key, then first_hash_key + 1.
    ++hash_key;
  }
  return std::unexpected("no hash key separates the keys");
}

}  // namespace pexo::manifest::generator
