#include "src/lib/commands/huge_pages.hpp"

#include <sys/mman.h>

#include <cstdint>

namespace pexo::commands {

void prefer_huge_pages(void* buffer, std::size_t size) noexcept {
  constexpr std::uintptr_t huge = std::uintptr_t{2} << 20U;
  const auto begin = reinterpret_cast<std::uintptr_t>(buffer);
  // Only the whole huge pages inside the buffer: madvise rounds to pages and
  // must not reach memory the buffer does not own.
  const std::uintptr_t first = (begin + huge - 1) & ~(huge - 1);
  const std::uintptr_t last = (begin + size) & ~(huge - 1);
  if (last <= first) return;
  (void)::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

}  // namespace pexo::commands
