// The answer of one command: a JSON value (null for nothing) or an error text.
#pragma once

#include "framework/core/invoke.hpp"

namespace pexo::commands {

using CommandResult = fw::ReplyValue;

}  // namespace pexo::commands
