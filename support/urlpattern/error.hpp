// The error every URL pattern operation reports: a description for logs and callers.
#pragma once

#include <string>

namespace pexo::urlpattern {

// Where the standard throws a TypeError, this library returns an Error.
struct Error {
  std::string message;
};

}  // namespace pexo::urlpattern
