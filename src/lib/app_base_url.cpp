/*
 * Reads the web application's base address from PEXO_APP_URL or its default, and derives the main
 * window's address by appending /dashboard and parsing the result.
 */
#include "src/lib/app_base_url.hpp"

#include <cstdlib>

#include "src/lib/utf8.hpp"

namespace pexo::shell {

std::string app_base_url() {
  const char* value = std::getenv("PEXO_APP_URL");
  if (value == nullptr || !is_valid_utf8(value)) return std::string(kDefaultAppBaseUrl);
  return value;
}

std::expected<url::Url, std::string_view> window_address(std::string_view base) {
  while (base.ends_with('/')) base.remove_suffix(1);
  std::string address(base);
  address += "/dashboard";
  auto parsed = url::Url::parse(address);
  if (!parsed) return std::unexpected(url::error_name(parsed.error()));
  return std::move(*parsed);
}

}  // namespace pexo::shell
