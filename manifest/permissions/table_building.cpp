/*
 * Builds the pieces the generated permission tables are made of: owned string lists, groups,
 * permission entries, scope values, compiled label patterns and remote origins, and grants. The
 * put helpers insert with a hint at the end of their map and rely on the generated code passing
 * keys in ascending order. Patterns and origins that fail to compile end the program through
 * fw::fatal, reporting the error text and the caller's source location. Grants take pointers to
 * patterns compiled once and store copies, so the same pattern objects can feed many grants.
 */
#include "manifest/permissions/table_building.hpp"

#include <string>

#include "framework/acl/remote_origin.hpp"
#include "framework/core/fatal.hpp"

namespace pexo::manifest::permission_building {
namespace {

// Copies each view into an owned string, so the result does not depend on the storage behind the
// initializer list.
std::vector<std::string> owned(std::initializer_list<std::string_view> texts) {
  std::vector<std::string> out;
  out.reserve(texts.size());
  for (const std::string_view text : texts) out.emplace_back(text);
  return out;
}

// The debug form of an error text: quoted, with quotes and backslashes escaped.
std::string debug_text(std::string_view text) {
  // For the text a"b the result is "a\"b": the outer quotes are added and the inner quote gets a
  // backslash.
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

// The location passed on is the caller's, handed down from label_pattern or remote_origin through
// their defaulted source_location parameter.
[[noreturn]] void unexpected_error(std::string_view debug_form, std::source_location where) {
  std::string message = "an operation returned an error where none was expected: ";
  message += debug_form;
  fw::fatal(message, where);
}

}  // namespace

fw::acl::PermissionGroup group(std::string_view identifier, std::string_view description,
                               std::initializer_list<std::string_view> members) {
  // The fields are filled in the order identifier, description, members.
  return fw::acl::PermissionGroup{std::string(identifier), std::string(description),
                                  owned(members)};
}

void put_group(fw::acl::OrderedMap<fw::acl::PermissionGroup>& groups, std::string_view identifier,
               std::string_view description, std::initializer_list<std::string_view> members) {
  // The map key and the group's identifier are the same text.
  groups.emplace_hint(groups.end(), std::string(identifier),
                      group(identifier, description, members));
}

fw::acl::PermissionEntry& put(fw::acl::OrderedMap<fw::acl::PermissionEntry>& permissions,
                              std::string_view identifier,
                              std::initializer_list<std::string_view> allowed,
                              std::initializer_list<std::string_view> denied) {
  // Only the identifier and the two command lists are set here; description, scopes, platforms and
  // version keep their defaults until the caller sets them through the returned reference.
  fw::acl::PermissionEntry entry;
  entry.identifier = std::string(identifier);
  entry.allowed_commands = owned(allowed);
  entry.denied_commands = owned(denied);
  return permissions.emplace_hint(permissions.end(), std::string(identifier), std::move(entry))
      ->second;
}

std::vector<fw::acl::ScopeValue> entries(std::string_view key,
                                         std::initializer_list<std::string_view> texts) {
  std::vector<fw::acl::ScopeValue> out;
  out.reserve(texts.size());
  for (const std::string_view text : texts) {
    // For key "path" and texts {"a", "b"} this gives two single-key maps, {"path": "a"} then
    // {"path": "b"}.
    out.push_back(fw::acl::ScopeValue::entry(std::string(key), std::string(text)));
  }
  return out;
}

fw::acl::ScopeValue scope_map(
    std::initializer_list<std::pair<std::string_view, fw::acl::ScopeValue>> items) {
  fw::acl::ScopeMap map;
  for (const auto& [key, value] : items) map.emplace(std::string(key), value);
  return fw::acl::ScopeValue{std::move(map)};
}

glob::Pattern label_pattern(std::string_view text, std::source_location where) {
  auto pattern = glob::Pattern::compile(text, glob::Flavor::label);
  // A pattern error is quoted and escaped through debug_text before it is reported; the remote
  // origin error below is passed as it stands.
  if (!pattern) unexpected_error(debug_text(pattern.error()), where);
  return std::move(*pattern);
}

fw::acl::RemoteOrigin remote_origin(std::string_view text, std::source_location where) {
  auto origin = fw::acl::compile_remote_origin(text);
  if (!origin) unexpected_error(origin.error(), where);
  return std::move(*origin);
}

fw::acl::CommandGrant grant(fw::acl::GrantOrigin origin,
                            std::initializer_list<const glob::Pattern*> windows,
                            std::initializer_list<const glob::Pattern*> webviews) {
  // The grant starts with the given origin, empty pattern lists and its last field empty.
  fw::acl::CommandGrant out{std::move(origin), {}, {}, std::nullopt};
  out.window_patterns.reserve(windows.size());
  // Each pointer is dereferenced and the pattern copied, so the grant keeps no pointer; every
  // pointer must be non-null and valid for the duration of the call.
  for (const glob::Pattern* pattern : windows) out.window_patterns.push_back(*pattern);
  out.webview_patterns.reserve(webviews.size());
  for (const glob::Pattern* pattern : webviews) out.webview_patterns.push_back(*pattern);
  return out;
}

void put_grants(fw::acl::GrantTable& table, std::string_view key,
                std::initializer_list<const fw::acl::CommandGrant*> grants) {
  std::vector<fw::acl::CommandGrant> list;
  list.reserve(grants.size());
  // The table holds its own copies of the grants, in the order given.
  for (const fw::acl::CommandGrant* grant : grants) list.push_back(*grant);
  table.emplace_hint(table.end(), std::string(key), std::move(list));
}

}  // namespace pexo::manifest::permission_building
