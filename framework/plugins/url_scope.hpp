// The opener plug-in's address scope: "url" patterns matched as case-sensitive globs in which
// "*" spans "/".
#pragma once

#include <expected>
#include <string_view>
#include <vector>

#include "framework/acl/scope_lists.hpp"
#include "framework/core/error.hpp"
#include "glob/glob.hpp"

namespace pexo::fw::plugins {

class UrlScope {
 public:
  // Values without a "url" text are not address patterns and take no part
  // (the opener also reads "path" values, for paths); a pattern that does
  // not compile is an error.
  [[nodiscard]] static std::expected<UrlScope, Error> create(const acl::ScopeLists& lists);

  // Some allow pattern matches the whole address and no deny pattern does.
  [[nodiscard]] bool admits(std::string_view address) const;

 private:
  std::vector<glob::Pattern> allow_;
  std::vector<glob::Pattern> deny_;
};

}  // namespace pexo::fw::plugins
