// The error value of the framework's fallible operations: the exact text a caller may show.
#pragma once

#include <string>

namespace pexo::fw {

struct Error {
  std::string message;

  friend bool operator==(const Error&, const Error&) = default;
};

}  // namespace pexo::fw
