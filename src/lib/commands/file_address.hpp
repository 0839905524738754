// A file address ("file:///home/a/b%20c.txt") turned into the local path it names.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "src/lib/commands/file_dialogs.hpp"

namespace pexo::commands {

// The error text of an address that names no local file.
inline constexpr std::string_view not_a_path_text = "URL is not a valid path";

// Accepts "file:" (any letter case) with no host, "localhost" or an empty one;
// the path is percent-decoded (an escape that is not two hex digits stays as
// written) and ends at "?" or "#". Fails with not_a_path_text for another
// scheme, another host, or a path that would decode to a NUL byte or to a "/"
// inside a name.
[[nodiscard]] std::expected<std::string, std::string> file_address_to_path(
    std::string_view address);

// The path of a dialog's answer; a file address that names no local file
// gives "경로를 확인할 수 없습니다: URL is not a valid path".
[[nodiscard]] std::expected<std::string, std::string> chosen_file_path(const ChosenFile& chosen);

}  // namespace pexo::commands
