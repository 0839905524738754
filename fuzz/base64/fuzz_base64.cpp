// Decodes arbitrary text: what decodes must be the canonical encoding of its
// bytes; and the input bytes must survive encoding and decoding.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>
#include <vector>

#include "base64/base64.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace b64 = pexo::base64;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto decoded = b64::decode(text);
  if (decoded && b64::encode(*decoded) != text) std::abort();

  std::vector<std::uint8_t> buffer(b64::max_decoded_size(size));
  const auto written = b64::decode_into(text, buffer);
  if (written.has_value() != decoded.has_value()) std::abort();
  if (written && (*written != decoded->size() ||
                  !std::equal(decoded->begin(), decoded->end(), buffer.begin()))) {
    std::abort();
  }
  if (!written && written.error() != decoded.error()) std::abort();

  const std::span<const std::uint8_t> bytes(data, size);
  const auto back = b64::decode(b64::encode(bytes));
  if (!back || !std::equal(back->begin(), back->end(), bytes.begin(), bytes.end())) std::abort();
  return 0;
}
