// The JSON form of a LocalFile, and answering a page call with a read's outcome.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "framework/core/invoke.hpp"
#include "src/lib/commands/local_file.hpp"

namespace pexo::commands {

// Appends {"name":NAME,"size":SIZE,"base64":"BASE64"}: compact, members in this
// order, the name escaped by the JSON rules. `base64` is put in unescaped, so
// it must hold only Base64 characters.
void write_file_record(std::string& out, std::string_view name, std::uint64_t size,
                       std::string_view base64);

// The text up to the Base64 content: {"name":NAME,"size":SIZE,"base64":"
[[nodiscard]] std::string file_record_head(std::string_view name, std::uint64_t size);

// The text after the Base64 content.
inline constexpr std::string_view file_record_tail = "\"}";

// Answers the call: an error text rejects it, a record resolves it with the
// record's object.
void reply_file_record(FileReadOutcome outcome, fw::Reply& reply);

}  // namespace pexo::commands
