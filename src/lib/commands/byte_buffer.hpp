// Bytes in one buffer that is not zero-filled when made, for documents of many megabytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "src/lib/commands/huge_pages.hpp"

namespace pexo::commands {

class ByteBuffer {
 public:
  ByteBuffer() = default;
  // `size` bytes of unspecified content, to be written before they are read.
  explicit ByteBuffer(std::size_t size)
      : bytes_(std::make_unique_for_overwrite<std::uint8_t[]>(size)), size_(size) {
    prefer_huge_pages(bytes_.get(), size);
  }

  [[nodiscard]] std::uint8_t* data() { return bytes_.get(); }
  [[nodiscard]] std::size_t size() const { return size_; }
  [[nodiscard]] std::span<const std::uint8_t> bytes() const { return {bytes_.get(), size_}; }
  [[nodiscard]] std::span<std::uint8_t> writable() { return {bytes_.get(), size_}; }
  // Keeps the first `size` bytes (at most size()).
  void shrink(std::size_t size) { size_ = size < size_ ? size : size_; }

 private:
  std::unique_ptr<std::uint8_t[]> bytes_;
  std::size_t size_ = 0;
};

}  // namespace pexo::commands
