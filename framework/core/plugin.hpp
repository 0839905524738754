// A plug-in of the framework: a name, an optional script for every page, and its page commands.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/acl/permission_authority.hpp"
#include "framework/core/invoke.hpp"

namespace pexo::fw {

// A page command "plugin:NAME|COMMAND" that the permission authority granted.
struct PluginCall {
  std::string command;  // COMMAND, the part after "|"
  Invoke invoke;
  // The grants that matched, in table order. They point into the application's
  // authority, which never changes after start, so they stay valid.
  std::vector<const acl::CommandGrant*> grants;
};

class Plugin {
 public:
  virtual ~Plugin() = default;

  // The name the page's commands address ("shell", "dialog", "fs", "opener").
  [[nodiscard]] virtual std::string_view name() const = 0;

  // A script to run at document start in every page; none by default.
  [[nodiscard]] virtual std::optional<std::string_view> page_script() const { return std::nullopt; }

  // Main thread. Returns false (not handled) without touching the call, which
  // the framework then rejects; true when answered or moved to a task.
  virtual bool handle(PluginCall& call) {
    (void)call;
    return false;
  }
};

}  // namespace pexo::fw
