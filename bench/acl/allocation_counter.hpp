// Counts every heap allocation of the benchmark binary, which replaces the global operator new.
#pragma once

#include <cstddef>

namespace pexo::bench {

// Allocations through operator new since the program started.
[[nodiscard]] std::size_t allocation_count() noexcept;

}  // namespace pexo::bench
