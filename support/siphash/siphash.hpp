// SipHash keyed hashing (Aumasson and Bernstein) with 64- and 128-bit output.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace pexo::siphash {

// The two words of a 128-bit SipHash, in the order the algorithm produces them:
// `first` is the word of the first finalisation (bytes 0..7 of the output,
// little-endian), `second` the word after the extra 0xdd finalisation (bytes
// 8..15). A perfect-hash table keyed with it reads g = first >> 32,
// f1 = first & 0xffffffff and f2 = second & 0xffffffff.
struct Hash128 {
  std::uint64_t first = 0;
  std::uint64_t second = 0;
  friend bool operator==(const Hash128&, const Hash128&) = default;
};

namespace detail {

class State {
 public:
  State(std::uint64_t key0, std::uint64_t key1, bool wide)
      : v0_(key0 ^ 0x736f6d6570736575ULL),
        v1_(key1 ^ 0x646f72616e646f6dULL ^ (wide ? 0xeeULL : 0ULL)),
        v2_(key0 ^ 0x6c7967656e657261ULL),
        v3_(key1 ^ 0x7465646279746573ULL) {}

  void round() {
    v0_ += v1_;
    v1_ = std::rotl(v1_, 13) ^ v0_;
    v0_ = std::rotl(v0_, 32);
    v2_ += v3_;
    v3_ = std::rotl(v3_, 16) ^ v2_;
    v0_ += v3_;
    v3_ = std::rotl(v3_, 21) ^ v0_;
    v2_ += v1_;
    v1_ = std::rotl(v1_, 17) ^ v2_;
    v2_ = std::rotl(v2_, 32);
  }

  template <int Rounds>
  void absorb(std::uint64_t word) {
    v3_ ^= word;
    for (int i = 0; i < Rounds; ++i) round();
    v0_ ^= word;
  }

  template <int Rounds>
  std::uint64_t finish(std::uint64_t marker) {
    v2_ ^= marker;
    for (int i = 0; i < Rounds; ++i) round();
    return v0_ ^ v1_ ^ v2_ ^ v3_;
  }

  void flip_v1(std::uint64_t marker) { v1_ ^= marker; }

 private:
  std::uint64_t v0_, v1_, v2_, v3_;
};

// Message words are read little-endian whatever the host's byte order.
inline std::uint64_t load_le(const std::uint8_t* p, std::size_t n) {
  std::uint64_t word = 0;
  for (std::size_t i = 0; i < n; ++i) word |= std::uint64_t{p[i]} << (8 * i);
  return word;
}

template <int C>
void compress(State& state, std::span<const std::uint8_t> bytes) {
  const std::size_t whole = bytes.size() - bytes.size() % 8;
  for (std::size_t i = 0; i < whole; i += 8) state.absorb<C>(load_le(bytes.data() + i, 8));
  // The last word carries the message length modulo 256 in its top byte.
  const std::uint64_t last = (std::uint64_t{bytes.size() & 0xff} << 56) |
                             load_le(bytes.data() + whole, bytes.size() - whole);
  state.absorb<C>(last);
}

}  // namespace detail

// SipHash-C-D with 64-bit output; the key is two little-endian words.
template <int C, int D>
[[nodiscard]] std::uint64_t hash64(std::uint64_t key0, std::uint64_t key1,
                                   std::span<const std::uint8_t> bytes) {
  detail::State state(key0, key1, false);
  detail::compress<C>(state, bytes);
  return state.finish<D>(0xff);
}

// SipHash-C-D with 128-bit output as its authors define it: v1 ^= 0xee at
// initialisation, 0xee for the first finalisation and v1 ^= 0xdd before the second.
template <int C, int D>
[[nodiscard]] Hash128 hash128(std::uint64_t key0, std::uint64_t key1,
                              std::span<const std::uint8_t> bytes) {
  detail::State state(key0, key1, true);
  detail::compress<C>(state, bytes);
  Hash128 out;
  out.first = state.finish<D>(0xee);
  state.flip_v1(0xdd);
  out.second = state.finish<D>(0);
  return out;
}

[[nodiscard]] std::uint64_t siphash24_64(std::uint64_t key0, std::uint64_t key1,
                                         std::span<const std::uint8_t> bytes);
[[nodiscard]] Hash128 siphash24_128(std::uint64_t key0, std::uint64_t key1,
                                    std::span<const std::uint8_t> bytes);
// The perfect-hash lookup's hash: key word 0 is 0, key word 1 the table's key.
[[nodiscard]] Hash128 siphash13_128(std::uint64_t key0, std::uint64_t key1,
                                    std::span<const std::uint8_t> bytes);
[[nodiscard]] Hash128 siphash13_128(std::uint64_t key0, std::uint64_t key1, std::string_view text);

}  // namespace pexo::siphash
