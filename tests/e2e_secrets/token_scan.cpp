/*
 * Looks for an ASCII secret in a byte string, or in every file under a folder, matching it as is
 * or widened to UTF-16 in either byte order. scan_for_secret walks the tree with error codes
 * instead of exceptions, reads each file whole and hands it to holds_secret. It gathers the files
 * that hold the secret, a count of files read, and the problems met.
 */
#include "token_scan.hpp"

#include <fstream>
#include <sstream>

namespace pexo::e2e_secrets {
namespace {

// Widens each byte to two by putting a zero byte after it (little-endian) or before it
// (big-endian): "ab" gives a,0,b,0 or 0,a,0,b, which is right only for ASCII input.
std::string utf16(std::string_view ascii, bool big_endian) {
  std::string out;
  for (const char c : ascii) {
    if (big_endian) out.push_back('\0');
    out.push_back(c);
    if (!big_endian) out.push_back('\0');
  }
  return out;
}

}  // namespace

bool holds_secret(std::string_view bytes, std::string_view secret) {
  return bytes.find(secret) != std::string_view::npos ||
         bytes.find(utf16(secret, false)) != std::string_view::npos ||
         bytes.find(utf16(secret, true)) != std::string_view::npos;
}

ScanResult scan_for_secret(const std::filesystem::path& root, std::string_view secret,
                           const std::function<bool(const std::filesystem::path&)>& skip) {
  ScanResult result;
  std::error_code error;
  // The error-code overloads throw nothing; a failure to open root or to advance ends the loop and
  // is reported after it.
  std::filesystem::recursive_directory_iterator it(root, error);
  for (; !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    std::error_code kind_error;
    // If an entry's kind cannot be read, is_regular_file gives false, so the entry is skipped and
    // not listed as a problem.
    if (it->is_symlink(kind_error) || !it->is_regular_file(kind_error) || skip(it->path())) {
      continue;
    }
    std::ifstream in(it->path(), std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    // A file that cannot be opened leaves in failed without eof, so it goes to problems and is not
    // counted in files_read.
    if (!in && !in.eof()) {
      result.problems.push_back("cannot read " + it->path().string());
      continue;
    }
    ++result.files_read;
    if (holds_secret(content.str(), secret)) result.holding.push_back(it->path());
  }
  // Files read before a walk error are still returned, so holding may be partial when problems is
  // non-empty.
  if (error) result.problems.push_back("cannot walk " + root.string() + ": " + error.message());
  return result;
}

}  // namespace pexo::e2e_secrets
