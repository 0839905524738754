// The standard's URLPatternInit: a URL pattern or URL given component by component.
#pragma once

#include <optional>
#include <string>

namespace pexo::urlpattern {

// An absent component is not the same as an empty one.
struct Init {
  std::optional<std::string> protocol{};
  std::optional<std::string> username{};
  std::optional<std::string> password{};
  std::optional<std::string> hostname{};
  std::optional<std::string> port{};
  std::optional<std::string> pathname{};
  std::optional<std::string> search{};
  std::optional<std::string> hash{};
  std::optional<std::string> base_url{};
  friend bool operator==(const Init&, const Init&) = default;
};

}  // namespace pexo::urlpattern
