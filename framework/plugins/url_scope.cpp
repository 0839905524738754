/*
 * Builds the opener's allow and deny glob lists from scope values and decides addresses with them.
 * create compiles each non-empty "url" text and fails on the first pattern that does not compile.
 * admits then checks deny before allow.
 */
#include "framework/plugins/url_scope.hpp"

#include <string>

namespace pexo::fw::plugins {

std::expected<UrlScope, Error> UrlScope::create(const acl::ScopeLists& lists) {
  UrlScope scope;
  const auto convert = [](const std::vector<acl::ScopeValue>& values,
                          std::vector<glob::Pattern>& out) -> std::expected<void, Error> {
    for (const auto& value : values) {
      const std::string_view text = value.text_at("url");
      // A value with no or an empty "url" text adds no pattern.
      if (text.empty()) continue;
      auto compiled = glob::Pattern::compile(text, glob::Flavor::label);
      if (!compiled) {
        return std::unexpected(Error{"the address pattern \"" + std::string(text) +
                                     "\" is invalid: " + compiled.error()});
      }
      out.push_back(std::move(*compiled));
    }
    return {};
  };
  if (auto done = convert(lists.allow, scope.allow_); !done) return std::unexpected(done.error());
  // Deny is converted only after allow succeeded; either error discards the whole scope.
  if (auto done = convert(lists.deny, scope.deny_); !done) return std::unexpected(done.error());
  return scope;
}

bool UrlScope::admits(std::string_view address) const {
  for (const auto& denied : deny_) {
    if (denied.matches(address)) return false;
  }
  for (const auto& allowed : allow_) {
    if (allowed.matches(address)) return true;
  }
  return false;
}

}  // namespace pexo::fw::plugins
