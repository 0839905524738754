/*
 * Maps each Platform to its name and back through one shared table, so the two directions always
 * agree. Lookup is linear and exact: "Linux" finds nothing, an unknown name gives nullopt, and a
 * value outside the table gives an empty view.
 */
#include "framework/acl/catalogue.hpp"

#include <array>
#include <utility>

namespace pexo::fw::acl {
namespace {

constexpr std::array<std::pair<Platform, std::string_view>, 5> kPlatformNames{{
    {Platform::Linux, "linux"},
    {Platform::Windows, "windows"},
    {Platform::MacOs, "macos"},
    {Platform::Ios, "ios"},
    {Platform::Android, "android"},
}};

}  // namespace

std::string_view platform_name(Platform platform) noexcept {
  for (const auto& [value, name] : kPlatformNames) {
    if (value == platform) return name;
  }
  return {};
}

std::optional<Platform> platform_from_name(std::string_view name) noexcept {
  for (const auto& [value, known] : kPlatformNames) {
    if (known == name) return value;
  }
  return std::nullopt;
}

}  // namespace pexo::fw::acl
