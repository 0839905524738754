/*
 * Converts a file address into a local path: checks the scheme and host, drops any query or
 * fragment, then percent-decodes the rest; chosen_file_path applies this only to dialog answers
 * given as addresses.
 */
#include "src/lib/commands/file_address.hpp"

#include <optional>

namespace pexo::commands {

namespace {

bool equals_ascii_lower(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

std::optional<int> hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return std::nullopt;
}

std::unexpected<std::string> not_a_path() {
  return std::unexpected(std::string(not_a_path_text));
}

}  // namespace

std::expected<std::string, std::string> file_address_to_path(std::string_view address) {
  constexpr std::string_view scheme = "file:";
  // The scheme match ignores letter case, so "FILE:" is accepted too; an address shorter than
  // "file:" fails here.
  if (address.size() < scheme.size() || !equals_ascii_lower(address.substr(0, 5), scheme)) {
    return not_a_path();
  }
  std::string_view rest = address.substr(scheme.size());
  // Everything from the first "?" or "#" is dropped; when neither is present, find_first_of gives
  // npos and the whole rest is kept.
  rest = rest.substr(0, rest.find_first_of("?#"));
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    const std::size_t slash = rest.find('/');
    const std::string_view host = rest.substr(0, slash);
    if (!host.empty() && !equals_ascii_lower(host, "localhost")) return not_a_path();
    rest = slash == std::string_view::npos ? std::string_view("/") : rest.substr(slash);
  }
  if (!rest.starts_with('/')) return not_a_path();

  std::string path;
  path.reserve(rest.size());
  for (std::size_t i = 0; i < rest.size(); ++i) {
    // A "%" needs two characters after it, so a trailing "%4" or a non-hex "%zz" is copied
    // unchanged.
    if (rest[i] == '%' && i + 2 < rest.size()) {
      const auto high = hex_value(rest[i + 1]);
      const auto low = hex_value(rest[i + 2]);
      if (high && low) {
        // Example: "%20" gives 2*16+0 = 32, a space.
        const char byte = static_cast<char>(*high * 16 + *low);
        // A NUL would cut the path short and an escaped "/" would split a
        // name in two: neither names the file the address spells.
        if (byte == '\0' || byte == '/') return not_a_path();
        path.push_back(byte);
        i += 2;
        continue;
      }
    }
    path.push_back(rest[i]);
  }
  return path;
}

std::expected<std::string, std::string> chosen_file_path(const ChosenFile& chosen) {
  if (chosen.form == ChosenFile::Form::path) return chosen.text;
  auto path = file_address_to_path(chosen.text);
  if (!path) return std::unexpected("경로를 확인할 수 없습니다: " + path.error());
  return path;
}

}  // namespace pexo::commands
