/*
 * Loads the program's permission catalogue and capability from the source tree and expands the
 * capability for a platform, so that tests compare against the same data the generator reads. The
 * catalogue and capability are each read once, in a function-local static, and expansions are
 * cached per platform, so repeated calls return references to the same objects. Any failure to
 * read or expand records a test failure and aborts the process. The last two helpers reshape data
 * for assertions.
 */
#include "permission_data.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>

#include "manifest/permissions/capability_reader.hpp"
#include "manifest/permissions/catalogue_reader.hpp"
#include "manifest/permissions/file_update.hpp"

namespace pexo::acl_test {
namespace {

// Resolves `relative` against PEXO_SOURCE_DIR; it aborts instead of returning because every caller
// needs the text to build a static.
std::string source_file(std::string_view relative) {
  auto text = manifest::read_file(std::string(PEXO_SOURCE_DIR) + "/" + std::string(relative));
  if (!text) {
    ADD_FAILURE() << text.error();
    std::abort();
  }
  return *text;
}

}  // namespace

const fw::acl::PermissionCatalogue& catalogue() {
  // The lambda runs only on the first call, so the file is parsed once per test binary.
  static const fw::acl::PermissionCatalogue loaded = [] {
    auto read = manifest::read_catalogue(source_file("manifest/permissions/catalogue.jsonc"));
    if (!read) {
      ADD_FAILURE() << read.error();
      std::abort();
    }
    return std::move(*read);
  }();
  return loaded;
}

const fw::acl::Capability& capability() {
  static const fw::acl::Capability loaded = [] {
    auto read = manifest::read_capability(source_file("manifest/permissions/capability.jsonc"));
    if (!read) {
      ADD_FAILURE() << read.error();
      std::abort();
    }
    return std::move(*read);
  }();
  return loaded;
}

const fw::acl::ExpandedCapability& expanded(fw::acl::Platform platform) {
  // std::map never moves its nodes on insert, so references returned for one platform stay valid
  // after later platforms are added.
  static std::map<fw::acl::Platform, fw::acl::ExpandedCapability> cache;
  auto found = cache.find(platform);
  if (found == cache.end()) {
    auto tables = fw::acl::expand(capability(), catalogue(), platform);
    if (!tables) {
      ADD_FAILURE() << tables.error();
      std::abort();
    }
    found = cache.emplace(platform, std::move(*tables)).first;
  }
  return found->second;
}

std::vector<std::string> texts_at(const std::vector<fw::acl::ScopeValue>& values,
                                  std::string_view key) {
  std::vector<std::string> out;
  for (const auto& value : values) out.emplace_back(value.text_at(key));
  return out;
}

std::string permission_name(std::string_view prefix, std::string_view command) {
  std::string out(prefix);
  out += command;
  // Only the command part is rewritten, so underscores in the prefix survive; "allow-" with
  // "read_text_file" gives "allow-read-text-file".
  std::replace(out.begin() + static_cast<std::ptrdiff_t>(prefix.size()), out.end(), '_', '-');
  return out;
}

}  // namespace pexo::acl_test
