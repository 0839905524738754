// Saving a document the page sends as Base64, and the save_local_file command.
#pragma once

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>

#include "src/lib/commands/byte_buffer.hpp"
#include "src/lib/commands/command_result.hpp"
#include "src/lib/commands/diagnostic_line.hpp"
#include "src/lib/commands/file_dialogs.hpp"

namespace pexo::commands {

// Strict standard Base64 to bytes, or "데이터를 해독할 수 없습니다: " + the
// decoder's description ("Invalid symbol 10, offset 76.", "Invalid padding", ...).
[[nodiscard]] std::expected<ByteBuffer, std::string> decode_for_save(std::string_view text);

// Makes the file at `path` hold exactly `bytes`, or answers
// "파일을 저장할 수 없습니다: " + the system's description.
//
// The bytes go to a new file beside the target, which is flushed to disk and
// then renamed over it, so a full disk, an I/O error or a crash leaves the
// old document as it was and no half-written one. A symbolic link is
// followed: the file it leads to is replaced and the link stays. An existing
// file keeps its permission bits and owner, and one the user may not write
// stays refused. Where renaming cannot keep the file what it was, the bytes
// are written into it in place instead: a file with several hard links, one
// whose owner cannot be kept, one that is no regular file (a device, a FIFO),
// and one in a folder where no new file may be made. That write claims the
// disk space first, so a full disk refuses it before the old bytes change.
[[nodiscard]] std::expected<void, std::string> save_decoded(const std::string& path,
                                                            std::span<const std::uint8_t> bytes);

// The save_local_file command: reads "base64Data" then "suggestedName", asks
// the dialog, and answers null (cancelled), the saved path as a string, or an
// error text. Writes "[pexo] save_local_file: {path}" after a save. Runs on a
// worker thread: the dialog blocks it.
[[nodiscard]] CommandResult save_local_file(const nlohmann::json& args, const SaveDialog& dialog,
                                            const LineSink& log);

}  // namespace pexo::commands
