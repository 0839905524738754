/*
 * Turns a parsed catalogue and an expanded capability into the text of a C++ source file that
 * rebuilds them with the permission_building helpers. Each catalogue entry becomes an add_entry_N
 * function numbered in iteration order, and the emitted fill_permission_authority calls them in
 * that same order. Window and webview labels, remote origins and grants are first numbered by
 * Registry in first-seen order over the allowed and then the denied table, then emitted as const
 * locals (label_N, origin_N, grant_N) that the tables refer to by address. Scope values become
 * nested ScopeValue expressions, with lists of single-key text maps shortened to entries calls,
 * and every text passes through cpp_literal.
 */
#include "manifest/permissions/table_source_writer.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace pexo::manifest {
namespace {

using fw::acl::GrantSpec;
using fw::acl::PermissionEntry;
using fw::acl::PermissionGroup;
using fw::acl::Platform;
using fw::acl::ScopeValue;

// Two texts a and b give {"a", "b"}; an empty vector gives {}, which the generated call takes as
// an empty initializer list.
std::string literal_list(const std::vector<std::string>& texts) {
  std::string out = "{";
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i != 0) out += ", ";
    out += cpp_literal(texts[i]);
  }
  out += '}';
  return out;
}

// Each enumerator maps to its qualified name; the empty string after the switch is reached only
// for a value outside the five enumerators.
std::string platform_expression(Platform platform) {
  switch (platform) {
    case Platform::Linux:
      return "fw::acl::Platform::Linux";
    case Platform::Windows:
      return "fw::acl::Platform::Windows";
    case Platform::MacOs:
      return "fw::acl::Platform::MacOs";
    case Platform::Ios:
      return "fw::acl::Platform::Ios";
    case Platform::Android:
      return "fw::acl::Platform::Android";
  }
  return {};
}

std::string number_text(double number) {
  std::array<char, 32> buffer{};
  // %.17g prints enough significant digits for a double to read back as the same value, so 0.1 is
  // written as 0.10000000000000001 and 3.0 as 3.
  const int length = std::snprintf(buffer.data(), buffer.size(), "%.17g", number);
  // A negative snprintf result is clamped to zero, giving an empty string; 32 bytes hold any %.17g
  // output of a double.
  return std::string(buffer.data(), static_cast<std::size_t>(std::max(length, 0)));
}

std::string scope_expression(const ScopeValue& value) {
  // One overload per alternative of value.value; lists and maps recurse through scope_expression,
  // so the nesting of the output follows the nesting of the input.
  struct Visitor {
    // The null alternative is written as empty braces.
    std::string operator()(std::monostate) const { return "fw::acl::ScopeValue{}"; }
    std::string operator()(bool flag) const {
      return flag ? "fw::acl::ScopeValue{true}" : "fw::acl::ScopeValue{false}";
    }
    std::string operator()(double number) const {
      return "fw::acl::ScopeValue{" + number_text(number) + "}";
    }
    std::string operator()(const std::string& text) const {
      // The literal is wrapped in std::string so the text alternative is built from a string
      // object rather than a character array.
      return "fw::acl::ScopeValue{std::string(" + cpp_literal(text) + ")}";
    }
    std::string operator()(const fw::acl::ScopeList& list) const {
      std::string out = "fw::acl::ScopeValue{fw::acl::ScopeList{";
      for (std::size_t i = 0; i < list.size(); ++i) {
        if (i != 0) out += ", ";
        out += scope_expression(list[i]);
      }
      return out + "}}";
    }
    std::string operator()(const fw::acl::ScopeMap& map) const {
      // Maps go through the scope_map helper, which takes key and value pairs; {"a": true} is
      // written as scope_map({{"a", fw::acl::ScopeValue{true}}}).
      std::string out = "scope_map({";
      bool first = true;
      for (const auto& [key, element] : map) {
        if (!first) out += ", ";
        first = false;
        out += "{" + cpp_literal(key) + ", " + scope_expression(element) + "}";
      }
      return out + "})";
    }
  };
  return std::visit(Visitor{}, value.value);
}

// The one key of a {key: text} map, or none for any other value.
std::optional<std::string_view> entry_key(const ScopeValue& value) {
  // Only a map of exactly one element whose value is text qualifies: {"path": "a"} gives "path",
  // while {"path": 1} and any two-key map give none.
  const auto* map = std::get_if<fw::acl::ScopeMap>(&value.value);
  if (map == nullptr || map->size() != 1) return std::nullopt;
  if (!std::holds_alternative<std::string>(map->begin()->second.value)) return std::nullopt;
  // The view points into the map inside `value` and stays valid only as long as that value does.
  return std::string_view(map->begin()->first);
}

// Lists of {key: text} maps under one key, the only form the manifest uses,
// take the short form entries(key, {texts}).
std::string scope_list_expression(const std::vector<ScopeValue>& values) {
  // An empty list skips the short form and is written as an empty std::vector.
  if (!values.empty()) {
    const auto key = entry_key(values.front());
    // Every element must carry the same single key as the first: [{"path": "a"}, {"path": "b"}]
    // gives entries("path", {"a", "b"}), while [{"path": "a"}, {"url": "b"}] falls to the long
    // form.
    const bool uniform = key && std::all_of(values.begin(), values.end(), [&](const ScopeValue& v) {
                           return entry_key(v) == key;
                         });
    if (uniform) {
      std::string out = "entries(" + cpp_literal(*key) + ", {";
      for (std::size_t i = 0; i < values.size(); ++i) {
        if (i != 0) out += ", ";
        // text_at reads the text under the shared key, which the uniform check has just proved
        // present in every element.
        out += cpp_literal(values[i].text_at(*key));
      }
      return out + "})";
    }
  }
  // The long form spells out each element in full, which works for any mix of values.
  std::string out = "std::vector<fw::acl::ScopeValue>{";
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i != 0) out += ", ";
    out += scope_expression(values[i]);
  }
  return out + "}";
}

void write_permission(std::string& out, const PermissionEntry& entry) {
  const std::string call = "put(permissions, " + cpp_literal(entry.identifier) + ", " +
                           literal_list(entry.allowed_commands) + ", " +
                           literal_list(entry.denied_commands) + ")";
  // A permission with none of the optional fields is written as a single put statement.
  const bool plain = !entry.description && !entry.scope_allow && !entry.scope_deny &&
                     !entry.platforms && !entry.version;
  if (plain) {
    out += "  " + call + ";\n";
    return;
  }
  // Otherwise the put result is bound to p inside a block of its own, so the p of one permission
  // never clashes with the next.
  out += "  {\n    auto& p = " + call + ";\n";
  if (entry.description) out += "    p.description = " + cpp_literal(*entry.description) + ";\n";
  if (entry.scope_allow)
    out += "    p.scope_allow = " + scope_list_expression(*entry.scope_allow) + ";\n";
  if (entry.scope_deny)
    out += "    p.scope_deny = " + scope_list_expression(*entry.scope_deny) + ";\n";
  if (entry.platforms) {
    out += "    p.platforms = std::vector<fw::acl::Platform>{";
    for (std::size_t i = 0; i < entry.platforms->size(); ++i) {
      if (i != 0) out += ", ";
      out += platform_expression((*entry.platforms)[i]);
    }
    out += "};\n";
  }
  // The u suffix makes the emitted literal unsigned.
  if (entry.version) out += "    p.version = " + std::to_string(*entry.version) + "u;\n";
  out += "  }\n";
}

void write_group(std::string& out, std::string_view target, const PermissionGroup& group) {
  // `target` carries the opening of the call, such as "put_group(groups, ", and this line supplies
  // the arguments and the closing parenthesis.
  out += "  " + std::string(target) + cpp_literal(group.identifier) + ", " +
         cpp_literal(group.description) + ", " + literal_list(group.members) + ");\n";
}

void write_entry(std::string& out, std::size_t index, const std::string& key,
                 const fw::acl::PluginPermissions& plugin) {
  // cpp_literal escapes line breaks, so the key stays inside this one-line comment of the
  // generated file.
  out += "// " + cpp_literal(key) + "\n";
  out +=
      "void add_entry_" + std::to_string(index) + "(fw::acl::PermissionCatalogue& catalogue) {\n";
  out += "  fw::acl::PluginPermissions entry;\n";
  if (plugin.default_group) write_group(out, "entry.default_group = group(", *plugin.default_group);
  // The permissions and groups references are declared only when their maps are non-empty, so the
  // generated code never holds a reference it does not use.
  if (!plugin.permissions.empty()) {
    out += "  auto& permissions = entry.permissions;\n";
    for (const auto& [identifier, permission] : plugin.permissions)
      write_permission(out, permission);
  }
  if (!plugin.groups.empty()) {
    out += "  auto& groups = entry.groups;\n";
    for (const auto& [identifier, group] : plugin.groups)
      write_group(out, "put_group(groups, ", group);
  }
  if (plugin.global_scope_schema) {
    out += "  entry.global_scope_schema = " + scope_expression(*plugin.global_scope_schema) + ";\n";
  }
  out += "  catalogue.emplace_hint(catalogue.end(), " + cpp_literal(key) + ", std::move(entry));\n";
  out += "}\n\n";
}

// Numbers the distinct values in first-seen order, so that equal patterns,
// origins and grants are compiled once and copied.
template <typename T>
class Registry {
 public:
  // A linear search with ==, so n distinct values cost O(n²) in all; a value seen before keeps its
  // first index, so indexing a, b, a gives 0, 1, 0.
  std::size_t index(const T& value) {
    const auto found = std::find(values_.begin(), values_.end(), value);
    if (found != values_.end()) return static_cast<std::size_t>(found - values_.begin());
    values_.push_back(value);
    return values_.size() - 1;
  }
  const std::vector<T>& values() const { return values_; }

 private:
  std::vector<T> values_;
};

// The three registries are filled in one pass so that the label_N, origin_N and grant_N names
// declared in the output agree with the indexes used later when the tables are written.
struct GrantRegistries {
  Registry<std::string> labels;
  Registry<std::string> origins;
  Registry<GrantSpec> grants;

  // Within a grant its windows are numbered before its webviews, and the grant itself after its
  // labels and origin.
  void collect(const fw::acl::GrantSpecTable& table) {
    for (const auto& [key, list] : table) {
      for (const GrantSpec& grant : list) {
        for (const std::string& window : grant.windows) labels.index(window);
        for (const std::string& webview : grant.webviews) labels.index(webview);
        if (grant.remote_origin) origins.index(*grant.remote_origin);
        grants.index(grant);
      }
    }
  }
};

// Must run after collect has seen every table; the index calls then only find labels, and a label
// not yet seen would get a number with no label_N declared.
std::string label_pointers(GrantRegistries& registries, const std::vector<std::string>& labels) {
  std::string out = "{";
  for (std::size_t i = 0; i < labels.size(); ++i) {
    if (i != 0) out += ", ";
    out += "&label_" + std::to_string(registries.labels.index(labels[i]));
  }
  return out + "}";
}

void write_table(std::string& out, std::string_view member, GrantRegistries& registries,
                 const fw::acl::GrantSpecTable& table) {
  // An empty table gets neither a local reference nor any put_grants line.
  if (table.empty()) return;
  out += "  auto& " + std::string(member) + " = authority." + std::string(member) + ";\n";
  for (const auto& [key, list] : table) {
    out += "  put_grants(" + std::string(member) + ", " + cpp_literal(key) + ", {";
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (i != 0) out += ", ";
      // Equal grants under different keys share one grant_N, since the registry returns the first
      // index of an equal value.
      out += "&grant_" + std::to_string(registries.grants.index(list[i]));
    }
    out += "});\n";
  }
}

}  // namespace

// The bytes a, line feed, b give "a\012b": the quote and the backslash get a backslash, printable
// ASCII stays as it is, and every other byte becomes an octal escape.
std::string cpp_literal(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    // As unsigned char every byte lies in 0 to 255, so bytes of 0x80 and above, such as UTF-8
    // sequences, take the octal branch.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte >= 0x20 && byte < 0x7f) {
      out += c;
    } else {
      // Octal escapes end after three digits, unlike "\x", which would swallow
      // a following hexadecimal digit.
      std::array<char, 5> escape{};
      // The largest byte, 255, is 377 in octal, so five characters hold the backslash, three
      // digits and the terminator.
      std::snprintf(escape.data(), escape.size(), "\\%03o", byte);
      out += escape.data();
    }
  }
  out += '"';
  return out;
}

std::string permission_tables_source(const fw::acl::PermissionCatalogue& catalogue,
                                     const fw::acl::ExpandedCapability& tables, Platform platform) {
  std::string out;
  out += "// Generated by permission_table_generator from catalogue.jsonc and capability.jsonc,\n";
  out += "// expanded for " + std::string(fw::acl::platform_name(platform)) +
         ". Edit those files, not this one.\n";
  out += "#include <string>\n#include <utility>\n#include <vector>\n\n";
  out += "#include \"manifest/permissions/permission_tables.hpp\"\n";
  out += "#include \"manifest/permissions/table_building.hpp\"\n\n";
  out += "namespace pexo::manifest {\nnamespace {\n\nusing namespace permission_building;\n\n";

  // Entries are numbered in catalogue order from 0; the call loop below counts the same way, so
  // each add_entry_N call matches its definition.
  std::size_t index = 0;
  for (const auto& [key, plugin] : catalogue) write_entry(out, index++, key, plugin);

  out += "}  // namespace\n\n";
  out += "void fill_permission_authority(fw::acl::PermissionAuthority& authority) {\n";
  for (std::size_t i = 0; i < catalogue.size(); ++i) {
    out += "  add_entry_" + std::to_string(i) + "(authority.catalogue);\n";
  }

  // Allowed is collected before denied, which fixes the numbering; all three registries are
  // complete before any line that uses them is written.
  GrantRegistries registries;
  registries.collect(tables.allowed);
  registries.collect(tables.denied);
  out +=
      "\n  // Each distinct pattern, origin and grant is compiled once; the tables hold copies.\n";
  for (std::size_t i = 0; i < registries.labels.values().size(); ++i) {
    out += "  const glob::Pattern label_" + std::to_string(i) + " = label_pattern(" +
           cpp_literal(registries.labels.values()[i]) + ");\n";
  }
  for (std::size_t i = 0; i < registries.origins.values().size(); ++i) {
    out += "  const fw::acl::RemoteOrigin origin_" + std::to_string(i) + " = remote_origin(" +
           cpp_literal(registries.origins.values()[i]) + ");\n";
  }
  // Grants are emitted in registry order, after all labels and origins, so every name a grant
  // refers to is already declared.
  const std::vector<GrantSpec> grants = registries.grants.values();
  for (std::size_t i = 0; i < grants.size(); ++i) {
    const GrantSpec& grant = grants[i];
    // A grant with a remote origin refers to its origin_N; one without gets a local origin.
    const std::string origin =
        grant.remote_origin
            ? "fw::acl::GrantOrigin{origin_" +
                  std::to_string(registries.origins.index(*grant.remote_origin)) + "}"
            : std::string("fw::acl::GrantOrigin{fw::acl::LocalOrigin{}}");
    out += "  const fw::acl::CommandGrant grant_" + std::to_string(i) + " = grant(" + origin +
           ", " + label_pointers(registries, grant.windows) + ", " +
           label_pointers(registries, grant.webviews) + ");\n";
  }
  out += "\n";
  write_table(out, "allowed", registries, tables.allowed);
  write_table(out, "denied", registries, tables.denied);

  // Each global scope key gets its allow list and then its deny list, both in the same short or
  // long form as permission scopes; the whole section is left out when there are none.
  if (!tables.global_scopes.empty()) {
    out += "\n  auto& scopes = authority.global_scopes;\n";
    for (const auto& [key, lists] : tables.global_scopes) {
      out += "  scopes.emplace_hint(scopes.end(), " + cpp_literal(key) + ", fw::acl::ScopeLists{" +
             scope_list_expression(lists.allow) + ", " + scope_list_expression(lists.deny) +
             "});\n";
    }
  }
  out += "}\n\n";
  out += "fw::acl::Platform permission_tables_platform() noexcept { return " +
         platform_expression(platform) + "; }\n\n";
  out += "}  // namespace pexo::manifest\n";
  return out;
}

}  // namespace pexo::manifest
