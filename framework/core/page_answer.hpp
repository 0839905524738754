// What reaches a page for one call: the JSON text of the value that resolves it, or the text that
// rejects it.
#pragma once

#include <cstdint>
#include <string>

namespace pexo::fw {

struct PageAnswer {
  enum class Kind : std::uint8_t { resolve, reject };
  Kind kind = Kind::resolve;
  std::string text;  // resolve: a JSON text (UTF-8); reject: the error text

  [[nodiscard]] static PageAnswer resolved(std::string json_text) {
    return {Kind::resolve, std::move(json_text)};
  }
  [[nodiscard]] static PageAnswer rejected(std::string error_text) {
    return {Kind::reject, std::move(error_text)};
  }
  friend bool operator==(const PageAnswer&, const PageAnswer&) = default;
};

}  // namespace pexo::fw
