/*
 * Compiles scope values into path patterns and decides whether a path is admitted. entry splits
 * each "path" text into a literal folder, taken from the variable table, and a glob tail. create
 * does this for every allow and deny value and stops at the first failure. admits consults the
 * deny list before the allow list, so a deny match always wins. A path that no allow entry matches
 * is refused.
 */
#include "framework/plugins/path_scope.hpp"

namespace pexo::fw::plugins {

std::expected<PathScope::Entry, Error> PathScope::entry(std::string_view text,
                                                        const FolderVariables& folders) {
  std::string folder;
  std::string_view tail = text;
  if (text.starts_with('$')) {
    std::size_t end = 1;
    while (end < text.size() && ((text[end] >= 'A' && text[end] <= 'Z') || text[end] == '_')) ++end;
    const std::string_view variable = text.substr(0, end);
    bool known = false;
    for (const auto& [name, value] : folders) {
      // The loop does not stop, so if a name is listed twice its last value is used.
      if (name == variable) {
        folder = value;
        known = true;
      }
    }
    if (!known) {
      return std::unexpected(Error{"unknown folder variable " + std::string(variable) +
                                   " in the path pattern \"" + std::string(text) + "\""});
    }
    tail = text.substr(end);
  }
  // Without a "$" the whole text becomes the glob and the folder stays empty, so every path passes
  // the prefix test.
  auto compiled = glob::Pattern::compile(tail, glob::Flavor::path);
  if (!compiled) {
    return std::unexpected(
        Error{"the path pattern \"" + std::string(text) + "\" is invalid: " + compiled.error()});
  }
  // A backslash counts as a leading separator here too, so such a tail also requires a "/" after
  // the folder.
  const bool separator = !tail.empty() && (tail.front() == '/' || tail.front() == '\\');
  return Entry{std::move(folder), std::move(*compiled), separator};
}

bool PathScope::Entry::matches(std::string_view path) const {
  // Compared byte for byte, with no normalisation or case folding.
  if (!path.starts_with(folder)) return false;
  const std::string_view rest = path.substr(folder.size());
  if (tail_starts_with_separator && !rest.starts_with('/')) return false;
  return tail.matches(rest);
}

std::expected<PathScope, Error> PathScope::create(const acl::ScopeLists& lists,
                                                  const FolderVariables& folders) {
  PathScope scope;
  const auto convert = [&](const std::vector<acl::ScopeValue>& values,
                           std::vector<Entry>& out) -> std::expected<void, Error> {
    for (const auto& value : values) {
      // A value without a "path" text gives an empty view and is refused.
      const std::string_view text = value.text_at("path");
      if (text.empty())
        return std::unexpected(Error{"a scope value of the fs plug-in has no path"});
      auto converted = entry(text, folders);
      if (!converted) return std::unexpected(std::move(converted.error()));
      out.push_back(std::move(*converted));
    }
    return {};
  };
  if (auto done = convert(lists.allow, scope.allow_); !done) return std::unexpected(done.error());
  if (auto done = convert(lists.deny, scope.deny_); !done) return std::unexpected(done.error());
  return scope;
}

bool PathScope::admits(std::string_view path) const {
  // Deny entries are checked first, so the order of the lists never lets an allow override a deny.
  for (const auto& denied : deny_) {
    if (denied.matches(path)) return false;
  }
  for (const auto& allowed : allow_) {
    if (allowed.matches(path)) return true;
  }
  return false;
}

}  // namespace pexo::fw::plugins
