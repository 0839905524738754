// Paths the way the system will open them: normalised, links resolved, and opened without
// following any link afterwards.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/error.hpp"
#include "framework/plugins/unique_fd.hpp"

namespace pexo::fw::plugins {

// The absolute path with "." and empty components dropped and ".." taken
// back textually (never above "/"), no trailing "/". Fails for a relative or
// empty path and for one holding a NUL.
[[nodiscard]] std::expected<std::string, Error> normal_absolute(std::string_view path);

// What the system would open for `path` (absolute): the longest prefix that
// exists resolved as the kernel resolves it (links followed, ".." after a
// link taken from the link's target), the components that do not exist yet
// appended after it with "." and ".." taken back textually. The result holds
// no link in its existing part. Fails when a component is a link that leads
// nowhere (it could be made to lead anywhere before it is used), for a loop
// of links, and where the system refuses to look (no permission, a file
// used as a folder).
[[nodiscard]] std::expected<std::string, Error> resolve_path(std::string_view path);

// The components of a normalised absolute path ("/" has none).
[[nodiscard]] std::vector<std::string> path_components(std::string_view path);

// Opens `resolved` (a result of resolve_path) walking down from "/" one
// component at a time with O_NOFOLLOW, so that a link put in place after the
// path was checked makes the open fail instead of leading elsewhere. `flags`
// are those of the last component (O_CLOEXEC and O_NOFOLLOW are added).
[[nodiscard]] std::expected<UniqueFd, Error> open_without_links(std::string_view resolved,
                                                                int flags);
// The folder that holds the last component of `resolved`, opened the same
// way (O_PATH), for the *at() calls that act on that component.
[[nodiscard]] std::expected<UniqueFd, Error> open_parent_without_links(std::string_view resolved);
// The same, failing with the errno value.
[[nodiscard]] std::expected<UniqueFd, int> open_parent_errno(std::string_view resolved);

// "{what} {path}: {the system's description of errno}"
[[nodiscard]] Error system_error(std::string_view what, std::string_view path, int error_number);

}  // namespace pexo::fw::plugins
