/*
 * Serves the shell plug-in's single command "open". It checks the "path" argument, refuses any
 * "with" key, tests the address against the compiled open pattern, and only then hands it to the
 * launcher. Each outcome answers the page once. The constructor compiles the pattern and calls
 * fatal when it does not compile, otherwise filling open_check_, which handle dereferences without
 * a check.
 */
#include "framework/plugins/shell_plugin.hpp"

#include "framework/core/fatal.hpp"
#include "framework/plugins/plugin_args.hpp"
#include "framework/plugins/plugin_scripts.hpp"

namespace pexo::fw::plugins {

ShellPlugin::ShellPlugin(UrlLauncher launch) : launch_(std::move(launch)) {
  auto compiled = regex::Regex::compile(open_pattern);
  if (!compiled) fatal("the shell's open pattern does not compile: " + compiled.error().message);
  open_check_.emplace(std::move(*compiled));
}

std::optional<std::string_view> ShellPlugin::page_script() const {
  return scripts::shell_script;
}

bool ShellPlugin::handle(PluginCall& call) {
  // Returning false leaves other commands to other handlers; each path below answers the call and
  // returns true.
  if (call.command != "open") return false;
  const auto& args = call.invoke.args;
  auto path = required_string(args, call.command, "path");
  if (!path) {
    call.invoke.reply.reject(path.error());
    return true;
  }
  // Any non-null "with" is refused, even an empty string; a null "with" passes because
  // optional_value treats it as absent.
  if (optional_value(args, "with") != nullptr) {
    call.invoke.reply.reject(invalid_arg(call.command, "with",
                                         "the shell opens addresses with the system's default "
                                         "handler only; no program may be named"));
    return true;
  }
  if (!open_check_->matches(*path)) {
    call.invoke.reply.reject("the shell does not open \"" + *path +
                             "\": only mailto:, tel:, http:// and https:// addresses are opened");
    return true;
  }
  // A launcher error becomes a rejection carrying its message; success resolves with null.
  auto opened = launch_(*path);
  if (!opened) {
    call.invoke.reply.reject("cannot open " + *path + ": " + opened.error().message);
  } else {
    call.invoke.reply.resolve(nullptr);
  }
  return true;
}

}  // namespace pexo::fw::plugins
