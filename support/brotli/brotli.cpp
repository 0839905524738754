/*
 * Wraps the Brotli library's streaming encoder and decoder so that a whole byte span becomes one
 * stream, or one stream becomes bytes again. The library state is owned through unique_ptr with
 * the deleters below, so every return path destroys it, including std::nullopt and early returns.
 * Each function hands over all of its input at once. The output vector doubles whenever the
 * library reports it full, and `written` tracks how many leading bytes of the vector hold real
 * output.
 */
#include "brotli/brotli.hpp"

#include <brotli/decode.h>
#include <brotli/encode.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace pexo::brotli {
namespace {

// These deleters let unique_ptr call the library's destroy functions instead of delete.
struct EncoderDeleter {
  void operator()(BrotliEncoderState* state) const { BrotliEncoderDestroyInstance(state); }
};
struct DecoderDeleter {
  void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};

// Allocation failure ends the process, so compress has no error result and decompress returns
// std::nullopt only for bad input.
[[noreturn]] void out_of_memory() {
  std::fputs("brotli: out of memory\n", stderr);
  std::abort();
}

}  // namespace

std::vector<std::uint8_t> compress(std::span<const std::uint8_t> bytes, int quality, int window) {
  std::unique_ptr<BrotliEncoderState, EncoderDeleter> encoder(
      BrotliEncoderCreateInstance(nullptr, nullptr, nullptr));
  if (!encoder) out_of_memory();
  // Out-of-range arguments are clamped rather than rejected: quality 15 becomes 11, and window 8
  // becomes 10.
  BrotliEncoderSetParameter(encoder.get(), BROTLI_PARAM_QUALITY,
                            static_cast<std::uint32_t>(std::clamp(quality, 0, 11)));
  BrotliEncoderSetParameter(encoder.get(), BROTLI_PARAM_LGWIN,
                            static_cast<std::uint32_t>(std::clamp(window, 10, 24)));
  // The parameter is 32-bit, so inputs above 1 GiB report 1 << 30 as their size.
  BrotliEncoderSetParameter(
      encoder.get(), BROTLI_PARAM_SIZE_HINT,
      static_cast<std::uint32_t>(std::min<std::size_t>(bytes.size(), 1u << 30)));

  // Starting at the library's worst-case bound usually lets a single call finish. A zero bound,
  // which the library gives when the bound does not fit, falls back to half the input plus 1024
  // bytes.
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(bytes.size()));
  if (out.empty()) out.resize(bytes.size() / 2 + 1024);
  std::size_t available_in = bytes.size();
  const std::uint8_t* next_in = bytes.data();
  std::size_t written = 0;
  while (true) {
    // Doubling happens only when every byte is used, so the encoder always gets some room to
    // write.
    if (written == out.size()) out.resize(out.size() * 2);
    std::size_t available_out = out.size() - written;
    std::uint8_t* next_out = out.data() + written;
    if (!BrotliEncoderCompressStream(encoder.get(), BROTLI_OPERATION_FINISH, &available_in,
                                     &next_in, &available_out, &next_out, nullptr)) {
      out_of_memory();
    }
    // For example, with a 1000-byte vector and 300 bytes left free, written becomes 700.
    written = out.size() - available_out;
    // FINISH is repeated until the encoder reports the stream complete, because it may still hold
    // output after all input is consumed.
    if (BrotliEncoderIsFinished(encoder.get())) break;
  }
  out.resize(written);
  return out;
}

std::optional<std::vector<std::uint8_t>> decompress(std::span<const std::uint8_t> bytes,
                                                    std::size_t first_capacity) {
  std::unique_ptr<BrotliDecoderState, DecoderDeleter> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!decoder) out_of_memory();

  // The 256-byte floor makes doubling progress from a zero capacity: 0 gives 256, then 512, then
  // 1024.
  std::vector<std::uint8_t> out(std::max<std::size_t>(first_capacity, 256));
  std::size_t available_in = bytes.size();
  const std::uint8_t* next_in = bytes.data();
  std::size_t written = 0;
  while (true) {
    std::size_t available_out = out.size() - written;
    std::uint8_t* next_out = out.data() + written;
    const BrotliDecoderResult result = BrotliDecoderDecompressStream(
        decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    // `written` is an offset, so it stays valid after the resize below moves the vector's storage;
    // next_out is rebuilt from it on each pass.
    written = out.size() - available_out;
    switch (result) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        // Trailing bytes after a complete stream mean the asset is not what was stored.
        if (available_in != 0) return std::nullopt;
        out.resize(written);
        return out;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        out.resize(out.size() * 2);
        break;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
        // All input was handed over at once, so the stream is truncated.
      case BROTLI_DECODER_RESULT_ERROR:
      default:
        return std::nullopt;
    }
  }
}

}  // namespace pexo::brotli
