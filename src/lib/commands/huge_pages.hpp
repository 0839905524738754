// A hint that a large fresh buffer be backed by huge pages while it is first written.
#pragma once

#include <cstddef>

namespace pexo::commands {

// For an untouched buffer of many megabytes (a document, its Base64 text):
// where the system gives huge pages on request, writing it then takes one page
// fault per 2 MiB instead of one per 4 KiB. Only a hint; nothing fails.
void prefer_huge_pages(void* buffer, std::size_t size) noexcept;

}  // namespace pexo::commands
