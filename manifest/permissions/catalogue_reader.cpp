/*
 * Turns the compact catalogue JSONC into a PermissionCatalogue keyed by entry name, spelling out
 * the shorthand as full permissions and groups. read_catalogue parses the text and hands each
 * top-level entry to read_entry. read_entry runs the field readers in a fixed order through one
 * EntryBuilder, which refuses any identifier already used in that entry. Commands and aliases
 * become allow-/deny- pairs, folder_scopes become scope- permissions per word and form,
 * folder_groups become groups per word and row, and groups and default are copied as listed. Once
 * every entry is read, check_members confirms that each group member names something in the
 * catalogue.
 */
#include "manifest/permissions/catalogue_reader.hpp"

#include <algorithm>
#include <cctype>
#include <utility>
#include <vector>

#include "manifest/permissions/json_fields.hpp"

namespace pexo::manifest {
namespace {

using fw::acl::PermissionCatalogue;
using fw::acl::PermissionEntry;
using fw::acl::PermissionGroup;
using fw::acl::PluginPermissions;
using fw::acl::ScopeValue;
using json_fields::Json;

template <typename T>
using Result = std::expected<T, std::string>;

// Every underscore becomes a dash and other characters are kept, so "read_text_file" gives
// "read-text-file".
std::string dashed(std::string_view command) {
  std::string out(command);
  std::replace(out.begin(), out.end(), '_', '-');
  return out;
}

// Upper-cases each byte with std::toupper, casting through unsigned char because a negative char
// argument is undefined behaviour. folder_words uses it to turn "home" into "$HOME".
std::string upper(std::string_view word) {
  std::string out(word);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Only the identifier and the two command lists are set; every other field keeps PermissionEntry's
// defaults.
PermissionEntry command_permission(std::string identifier, std::vector<std::string> allowed,
                                   std::vector<std::string> denied) {
  PermissionEntry entry;
  entry.identifier = std::move(identifier);
  entry.allowed_commands = std::move(allowed);
  entry.denied_commands = std::move(denied);
  return entry;
}

// The middle field is left as an empty string.
PermissionGroup make_group(std::string identifier, std::vector<std::string> members) {
  return PermissionGroup{std::move(identifier), std::string{}, std::move(members)};
}

// Every identifier of an entry, permission or group, stands once.
class EntryBuilder {
 public:
  // where_ is the location text, such as entry "fs", that starts every duplicate message.
  explicit EntryBuilder(std::string where) : where_(std::move(where)) {}

  // The key is copied before the entry is moved into emplace. Argument evaluation order is
  // unspecified, so reading entry.identifier in the same call could see a moved-from string.
  Result<void> permission(PermissionEntry entry) {
    if (taken(entry.identifier)) return duplicate(entry.identifier);
    std::string key = entry.identifier;
    plugin_.permissions.emplace(std::move(key), std::move(entry));
    return {};
  }

  // Uses the same check as permission, so a group cannot share a name with a permission, another
  // group, or the default group.
  Result<void> group(PermissionGroup group) {
    if (taken(group.identifier)) return duplicate(group.identifier);
    std::string key = group.identifier;
    plugin_.groups.emplace(std::move(key), std::move(group));
    return {};
  }

  // There is no duplicate check here, because taken already reserves kDefaultGroupIdentifier
  // against permissions and groups. A second call would replace the first group.
  void default_group(std::vector<std::string> members) {
    plugin_.default_group =
        make_group(std::string(fw::acl::kDefaultGroupIdentifier), std::move(members));
  }

  // Moves the result out and leaves plugin_ moved-from, so read_entry calls it once, last.
  PluginPermissions take() { return std::move(plugin_); }
  const std::string& where() const { return where_; }

 private:
  // The default group's name counts as taken even before default_group is called.
  bool taken(const std::string& identifier) const {
    return plugin_.permissions.contains(identifier) || plugin_.groups.contains(identifier) ||
           identifier == fw::acl::kDefaultGroupIdentifier;
  }
  Result<void> duplicate(const std::string& identifier) const {
    return std::unexpected(where_ + ": \"" + identifier + "\" is defined twice");
  }

  std::string where_;
  PluginPermissions plugin_;
};

// A non-list value is refused outright; otherwise the first element that fails to convert ends the
// conversion with its error.
Result<std::vector<ScopeValue>> scope_list(const Json& value, const std::string& where) {
  if (!value.is_array()) return std::unexpected(where + ": not a list");
  std::vector<ScopeValue> out;
  out.reserve(value.size());
  for (const Json& element : value) {
    auto converted = json_fields::scope_value(element, where);
    if (!converted) return std::unexpected(std::move(converted.error()));
    out.push_back(std::move(*converted));
  }
  return out;
}

// Each listed command yields allow-<dashed command>, which allows the command plus its
// also_allowed extras, and deny-<dashed command>, which denies only the command. For example,
// commands ["read_file"] with also_allowed {"read_file": ["stat"]} gives allow-read-file allowing
// read_file and stat, and deny-read-file denying read_file.
Result<void> read_commands(const Json& data, EntryBuilder& builder) {
  auto commands = json_fields::texts(data, "commands", builder.where());
  if (!commands) return std::unexpected(std::move(commands.error()));
  // An absent also_allowed stands in as an empty object, so the lookups and the final key check
  // need no separate branch.
  const Json no_extras = Json::object();
  const auto extras_field = data.find("also_allowed");
  const Json& extras = extras_field == data.end() ? no_extras : *extras_field;
  if (!extras.is_object()) return std::unexpected(builder.where() + ".also_allowed: not an object");

  for (const std::string& command : *commands) {
    // The command itself always comes first in its allow list, ahead of any extras.
    std::vector<std::string> allowed{command};
    if (const auto more = extras.find(command); more != extras.end()) {
      auto listed = json_fields::texts(extras, command, builder.where() + ".also_allowed");
      if (!listed) return std::unexpected(std::move(listed.error()));
      allowed.insert(allowed.end(), listed->begin(), listed->end());
    }
    const std::string name = dashed(command);
    // Two commands whose dashed forms coincide, such as a_b and a-b, fail here as a duplicate.
    if (auto put = builder.permission(command_permission("allow-" + name, std::move(allowed), {}));
        !put) {
      return put;
    }
    if (auto put = builder.permission(command_permission("deny-" + name, {}, {command})); !put) {
      return put;
    }
  }
  // This runs after the loop, so an also_allowed key that names no listed command is refused even
  // though the loop never looked it up.
  for (const auto& item : extras.items()) {
    if (std::find(commands->begin(), commands->end(), item.key()) == commands->end()) {
      return std::unexpected(builder.where() + ".also_allowed: \"" + item.key() +
                             "\" is not a command of the entry");
    }
  }
  return {};
}

// Each alias key gets its own allow-/deny- pair over the single command its value names; the alias
// is dashed and the command is not. An alias that lands on an identifier already made from
// commands fails as a duplicate.
Result<void> read_aliases(const Json& data, EntryBuilder& builder) {
  const auto aliases = data.find("aliases");
  if (aliases == data.end()) return {};
  if (!aliases->is_object()) return std::unexpected(builder.where() + ".aliases: not an object");
  for (const auto& item : aliases->items()) {
    auto command = json_fields::text(item.value(), builder.where() + ".aliases");
    if (!command) return std::unexpected(std::move(command.error()));
    const std::string name = dashed(item.key());
    if (auto put = builder.permission(command_permission("allow-" + name, {*command}, {})); !put) {
      return put;
    }
    if (auto put = builder.permission(command_permission("deny-" + name, {}, {*command})); !put) {
      return put;
    }
  }
  return {};
}

// Builds one permission as written, accepting only the seven known fields, with errors located at
// where.permissions.<identifier>. Absent allow and deny lists give empty lists.
Result<PermissionEntry> explicit_permission(const std::string& identifier, const Json& data,
                                            const std::string& where) {
  const std::string here = where + ".permissions." + identifier;
  if (auto known = json_fields::only_keys(
          data,
          {"description", "allow", "deny", "scope_allow", "scope_deny", "platforms", "version"},
          here);
      !known) {
    return std::unexpected(std::move(known.error()));
  }
  PermissionEntry entry;
  entry.identifier = identifier;
  if (const auto description = data.find("description"); description != data.end()) {
    auto value = json_fields::text(*description, here + ".description");
    if (!value) return std::unexpected(std::move(value.error()));
    entry.description = std::move(*value);
  }
  auto allowed = json_fields::texts(data, "allow", here);
  if (!allowed) return std::unexpected(std::move(allowed.error()));
  entry.allowed_commands = std::move(*allowed);
  auto denied = json_fields::texts(data, "deny", here);
  if (!denied) return std::unexpected(std::move(denied.error()));
  entry.denied_commands = std::move(*denied);
  // Each scope list is assigned only when its field is present.
  for (const auto& [field, target] :
       {std::pair{"scope_allow", &entry.scope_allow}, std::pair{"scope_deny", &entry.scope_deny}}) {
    if (const auto list = data.find(field); list != data.end()) {
      auto values = scope_list(*list, here + "." + field);
      if (!values) return std::unexpected(std::move(values.error()));
      *target = std::move(*values);
    }
  }
  // entry.platforms is assigned only when the field is present. Any name that platform_from_name
  // does not know fails the whole permission.
  if (data.contains("platforms")) {
    auto names = json_fields::texts(data, "platforms", here);
    if (!names) return std::unexpected(std::move(names.error()));
    std::vector<fw::acl::Platform> platforms;
    for (const std::string& name : *names) {
      const auto platform = fw::acl::platform_from_name(name);
      if (!platform) return std::unexpected(here + ": unknown platform \"" + name + "\"");
      platforms.push_back(*platform);
    }
    entry.platforms = std::move(platforms);
  }
  if (const auto version = data.find("version"); version != data.end()) {
    // Only unsigned JSON integers above zero pass. For example, 2 is stored, while 0, -1 and 1.5
    // are refused.
    if (!version->is_number_unsigned() || version->get<std::uint64_t>() == 0) {
      return std::unexpected(here + ".version: not a positive integer");
    }
    entry.version = version->get<std::uint64_t>();
  }
  return entry;
}

// These go through the same builder after commands and aliases, so an explicit permission named
// like a derived allow-/deny- identifier fails as a duplicate.
Result<void> read_explicit_permissions(const Json& data, EntryBuilder& builder) {
  const auto permissions = data.find("permissions");
  if (permissions == data.end()) return {};
  if (!permissions->is_object()) {
    return std::unexpected(builder.where() + ".permissions: not an object");
  }
  for (const auto& item : permissions->items()) {
    auto entry = explicit_permission(item.key(), item.value(), builder.where());
    if (!entry) return std::unexpected(std::move(entry.error()));
    if (auto put = builder.permission(std::move(*entry)); !put) return put;
  }
  return {};
}

// A folder word together with the path variables its scope values are built from.
struct FolderWord {
  std::string word;
  std::vector<std::string> variables;
};

// A word listed under variables takes exactly those names; any other word takes one variable, "$"
// plus the word upper-cased, so "desktop" gives ["$DESKTOP"]. Variables for a word not in words
// are never read.
Result<std::vector<FolderWord>> folder_words(const Json& scopes, const std::string& where) {
  auto words = json_fields::texts(scopes, "words", where);
  if (!words) return std::unexpected(std::move(words.error()));
  const Json none = Json::object();
  const auto variables_field = scopes.find("variables");
  const Json& variables = variables_field == scopes.end() ? none : *variables_field;
  std::vector<FolderWord> out;
  for (std::string& word : *words) {
    FolderWord folder{std::move(word), {}};
    if (variables.contains(folder.word)) {
      auto listed = json_fields::texts(variables, folder.word, where + ".variables");
      if (!listed) return std::unexpected(std::move(listed.error()));
      folder.variables = std::move(*listed);
    } else {
      folder.variables.push_back("$" + upper(folder.word));
    }
    out.push_back(std::move(folder));
  }
  return out;
}

Result<void> read_folder_scopes(const Json& data, EntryBuilder& builder,
                                std::vector<FolderWord>& words) {
  const auto scopes = data.find("folder_scopes");
  // Without folder_scopes, words stays empty, so read_folder_groups then adds no groups.
  if (scopes == data.end()) return {};
  const std::string where = builder.where() + ".folder_scopes";
  if (auto known = json_fields::only_keys(*scopes, {"words", "variables", "forms"}, where);
      !known) {
    return known;
  }
  auto listed = folder_words(*scopes, where);
  if (!listed) return std::unexpected(std::move(listed.error()));
  words = std::move(*listed);

  const auto forms = scopes->find("forms");
  // Once folder_scopes is present, forms is required; a missing field gives the same message as a
  // non-list.
  if (forms == scopes->end() || !forms->is_array()) {
    return std::unexpected(where + ".forms: not a list");
  }
  for (const FolderWord& folder : words) {
    for (const Json& form : *forms) {
      if (!form.is_array() || form.size() != 2) {
        return std::unexpected(where + ".forms: each form is [ending, suffixes]");
      }
      auto ending = json_fields::text(form[0], where + ".forms");
      if (!ending) return std::unexpected(std::move(ending.error()));
      // The suffix list is wrapped in a one-field object so that texts can check it as a list of
      // texts with its usual messages.
      const Json suffix_holder = Json{{"suffixes", form[1]}};
      auto suffixes = json_fields::texts(suffix_holder, "suffixes", where + ".forms");
      if (!suffixes) return std::unexpected(std::move(suffixes.error()));

      std::vector<ScopeValue> values;
      values.reserve(folder.variables.size() * suffixes->size());
      for (const std::string& variable : folder.variables) {
        for (const std::string& suffix : *suffixes) {
          values.push_back(ScopeValue::entry("path", variable + suffix));
        }
      }
      // Word and ending are joined directly, so an ending of "" gives just scope-<word>.
      PermissionEntry entry = command_permission("scope-" + folder.word + *ending, {}, {});
      entry.scope_allow = std::move(values);
      if (auto put = builder.permission(std::move(entry)); !put) return put;
    }
  }
  return {};
}

// Each row [ending, access, scope ending] gives, for every folder word, a group
// allow-<word><ending> with two members: access as written and scope-<word><scope ending>. For
// example, "home" with row ["-read", "read-all", "-all"] gives allow-home-read = [read-all,
// scope-home-all]. Members are checked later by check_members.
Result<void> read_folder_groups(const Json& data, EntryBuilder& builder,
                                const std::vector<FolderWord>& words) {
  const auto rows = data.find("folder_groups");
  if (rows == data.end()) return {};
  const std::string where = builder.where() + ".folder_groups";
  if (!rows->is_array()) return std::unexpected(where + ": not a list");
  for (const FolderWord& folder : words) {
    for (const Json& row : *rows) {
      if (!row.is_array() || row.size() != 3 ||
          !std::all_of(row.begin(), row.end(), [](const Json& v) { return v.is_string(); })) {
        return std::unexpected(where + ": each row is [ending, access, scope ending]");
      }
      const auto ending = row[0].get<std::string>();
      auto access = row[1].get<std::string>();
      const auto scope_ending = row[2].get<std::string>();
      if (auto put =
              builder.group(make_group("allow-" + folder.word + ending,
                                       {std::move(access), "scope-" + folder.word + scope_ending}));
          !put) {
        return put;
      }
    }
  }
  return {};
}

// Named groups are copied as listed; a name already taken by any permission or earlier group fails
// as a duplicate.
Result<void> read_groups(const Json& data, EntryBuilder& builder) {
  const auto groups = data.find("groups");
  if (groups == data.end()) return {};
  if (!groups->is_object()) return std::unexpected(builder.where() + ".groups: not an object");
  for (const auto& item : groups->items()) {
    auto members = json_fields::texts(*groups, item.key(), builder.where() + ".groups");
    if (!members) return std::unexpected(std::move(members.error()));
    if (auto put = builder.group(make_group(item.key(), std::move(*members))); !put) return put;
  }
  return {};
}

// Permissions are all added before any group, and read_folder_scopes precedes read_folder_groups
// because it fills words. default is required even when empty: "default": [] gives a default group
// with no members.
Result<PluginPermissions> read_entry(const std::string& key, const Json& data) {
  const std::string where = "entry \"" + key + "\"";
  if (auto known = json_fields::only_keys(data,
                                          {"commands", "also_allowed", "aliases", "permissions",
                                           "folder_scopes", "folder_groups", "groups", "default"},
                                          where);
      !known) {
    return std::unexpected(std::move(known.error()));
  }
  EntryBuilder builder(where);
  std::vector<FolderWord> words;
  // The three readers share one signature, so they run from a single list, and the first failure
  // stops the entry.
  for (auto step : {read_commands, read_aliases, read_explicit_permissions}) {
    if (auto done = step(data, builder); !done) return std::unexpected(std::move(done.error()));
  }
  if (auto done = read_folder_scopes(data, builder, words); !done) {
    return std::unexpected(std::move(done.error()));
  }
  if (auto done = read_folder_groups(data, builder, words); !done) {
    return std::unexpected(std::move(done.error()));
  }
  if (auto done = read_groups(data, builder); !done) {
    return std::unexpected(std::move(done.error()));
  }
  if (!data.contains("default")) return std::unexpected(where + ": no default group");
  auto members = json_fields::texts(data, "default", where);
  if (!members) return std::unexpected(std::move(members.error()));
  builder.default_group(std::move(*members));
  return builder.take();
}

// A member that names nothing would only fail when some capability expands it.
Result<void> check_members(const PermissionCatalogue& catalogue) {
  // Each entry's default group is checked first, then its named groups. A member without a colon
  // is looked up in its own entry; "e:id" is looked up in entry e. Naming the default identifier
  // needs that entry to have a default group; any other identifier must be a permission or group
  // there.
  for (const auto& [key, plugin] : catalogue) {
    std::vector<const PermissionGroup*> groups;
    if (plugin.default_group) groups.push_back(&*plugin.default_group);
    for (const auto& [identifier, group] : plugin.groups) groups.push_back(&group);
    for (const PermissionGroup* group : groups) {
      for (const std::string& member : group->members) {
        // The split is at the last colon, so "a:b:c" looks for c in entry "a:b".
        const auto colon = member.rfind(':');
        const std::string_view entry_key = colon == std::string::npos
                                               ? std::string_view(key)
                                               : std::string_view(member).substr(0, colon);
        const std::string_view identifier = colon == std::string::npos
                                                ? std::string_view(member)
                                                : std::string_view(member).substr(colon + 1);
        const auto target = catalogue.find(entry_key);
        const bool found =
            target != catalogue.end() && (identifier == fw::acl::kDefaultGroupIdentifier
                                              ? target->second.default_group.has_value()
                                              : target->second.permissions.contains(identifier) ||
                                                    target->second.groups.contains(identifier));
        if (!found) {
          return std::unexpected("entry \"" + key + "\": group \"" + group->identifier +
                                 "\" names \"" + member + "\", which does not exist");
        }
      }
    }
  }
  return {};
}

}  // namespace

// The top level maps entry names to entries, and the first bad entry ends reading with its error.
// Members are checked only after every entry is in, so a group may name a permission of an entry
// read after it.
std::expected<PermissionCatalogue, std::string> read_catalogue(std::string_view jsonc_text) {
  auto data = json_fields::parse_jsonc(jsonc_text);
  if (!data) return std::unexpected("catalogue: " + data.error());
  if (!data->is_object()) return std::unexpected("catalogue: not an object");
  PermissionCatalogue catalogue;
  for (const auto& item : data->items()) {
    auto entry = read_entry(item.key(), item.value());
    if (!entry) return std::unexpected(std::move(entry.error()));
    catalogue.emplace(item.key(), std::move(*entry));
  }
  if (auto checked = check_members(catalogue); !checked) {
    return std::unexpected(std::move(checked.error()));
  }
  return catalogue;
}

}  // namespace pexo::manifest
