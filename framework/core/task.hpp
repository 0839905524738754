// A unit of work handed to another thread: the main loop or the task runtime.
#pragma once

#include <functional>

namespace pexo::fw {

// Move-only so that a task may own a reply channel or a file handle.
using Task = std::move_only_function<void()>;

}  // namespace pexo::fw
