// Looking for a secret in every file under a folder, in the encodings a program stores text in.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pexo::e2e_secrets {

struct ScanResult {
  std::vector<std::filesystem::path> holding;  // files that hold the secret
  std::vector<std::string> problems;           // what could not be read
  std::size_t files_read = 0;
};

// Reads every regular file under `root` (links not followed) except those
// `skip` names and lists those that hold `secret` (ASCII) as UTF-8 or as
// UTF-16 in either byte order.
[[nodiscard]] ScanResult scan_for_secret(
    const std::filesystem::path& root, std::string_view secret,
    const std::function<bool(const std::filesystem::path&)>& skip);

// Whether `bytes` hold `secret` in one of those encodings.
[[nodiscard]] bool holds_secret(std::string_view bytes, std::string_view secret);

}  // namespace pexo::e2e_secrets
