#include "framework/acl/call_resolver.hpp"

#include <algorithm>
#include <utility>
#include <variant>

namespace pexo::fw::acl {
namespace {

constexpr std::string_view kPluginPrefix = "plugin:";

// A page of the grant's kind of origin; a remote one still has to pass the pattern.
bool same_kind(const GrantOrigin& origin, const PageOrigin& page) {
  const bool remote = std::holds_alternative<RemoteOrigin>(origin);
  return remote == (page.kind == PageOrigin::Kind::remote);
}

bool origin_matches(const GrantOrigin& origin, const PageOrigin& page) {
  if (!same_kind(origin, page)) return false;
  const auto* remote = std::get_if<RemoteOrigin>(&origin);
  return remote == nullptr || (page.address != nullptr && remote->pattern.test(*page.address));
}

// A label pattern of printable ASCII without "*", "?" or "[" matches exactly
// its own text, so the common "main" is a byte comparison rather than a run
// of the matcher's automaton.
bool label_matches(const glob::Pattern& pattern, std::string_view label) {
  const std::string_view text = pattern.text();
  const bool literal = std::all_of(text.begin(), text.end(), [](char c) {
    return c >= 0x20 && c < 0x7f && c != '*' && c != '?' && c != '[';
  });
  return literal ? text == label : pattern.matches(label);
}

bool any_matches(const std::vector<glob::Pattern>& patterns, std::string_view label) {
  return std::any_of(patterns.begin(), patterns.end(),
                     [&](const glob::Pattern& pattern) { return label_matches(pattern, label); });
}

bool labels_match(const CommandGrant& grant, const CallSite& call) {
  return any_matches(grant.webview_patterns, call.webview_label) ||
         any_matches(grant.window_patterns, call.window_label);
}

}  // namespace

PageOrigin classify_page(const url::Url& committed) noexcept {
  if (committed.scheme() == kLocalScheme && committed.host() == kLocalHost) {
    return PageOrigin::local();
  }
  return PageOrigin::remote(committed);
}

void GrantMatches::add(std::size_t position) {
  const auto at = static_cast<std::uint32_t>(position);
  if (count_ < kInline) {
    inline_[count_] = at;
  } else {
    if (count_ == kInline) overflow_.assign(inline_.begin(), inline_.end());
    overflow_.push_back(at);
  }
  ++count_;
}

std::vector<CommandGrant> GrantMatches::copies() const {
  std::vector<CommandGrant> out;
  out.reserve(count_);
  for (std::size_t i = 0; i < count_; ++i) out.push_back((*this)[i]);
  return out;
}

std::vector<const CommandGrant*> GrantMatches::pointers() const {
  std::vector<const CommandGrant*> out;
  out.reserve(count_);
  for (std::size_t i = 0; i < count_; ++i) out.push_back(&(*this)[i]);
  return out;
}

GrantLookup look_up_grants(const PermissionAuthority& authority, const CallSite& call) {
  GrantLookup lookup;
  lookup.app_command_flag = authority.app_command_flag;

  // A denial weighs by origin alone: no window or webview escapes it.
  if (const auto denied = authority.denied.find(call.command); denied != authority.denied.end()) {
    lookup.denied =
        std::any_of(denied->second.begin(), denied->second.end(),
                    [&](const CommandGrant& g) { return origin_matches(g.origin, call.origin); });
    if (lookup.denied) return lookup;
  }

  const auto allowed = authority.allowed.find(call.command);
  if (allowed == authority.allowed.end()) return lookup;
  const std::vector<CommandGrant>& list = allowed->second;
  lookup.allowed = GrantMatches(list);
  for (std::size_t i = 0; i < list.size(); ++i) {
    // Cheapest test first: the kind of origin, then the labels, then the address.
    if (same_kind(list[i].origin, call.origin) && labels_match(list[i], call) &&
        origin_matches(list[i].origin, call.origin)) {
      lookup.allowed.add(i);
    }
  }
  return lookup;
}

std::string Refusal::message() const {
  std::string text = "Command ";
  text += command;
  text += " not allowed by ACL";
  return text;
}

std::expected<CallRoute, Refusal> route_call(const CallSite& call, GrantLookup lookup) {
  CallRoute route;
  const bool plugin_command = call.command.starts_with(kPluginPrefix);
  if (plugin_command) {
    // "plugin:NAME|COMMAND": the name up to the first "|", the command up to the next.
    const std::string_view rest = call.command.substr(kPluginPrefix.size());
    const auto bar = rest.find('|');
    route.target = CallRoute::Target::plugin;
    route.plugin = rest.substr(0, bar);
    if (bar != std::string_view::npos) {
      const std::string_view after = rest.substr(bar + 1);
      route.command = after.substr(0, after.find('|'));
    }
  } else {
    route.target = CallRoute::Target::dispatcher;
    route.command = call.command;
  }

  const bool granted = lookup.granted();
  route.grants = std::move(lookup.allowed);
  if (!plugin_command && call.origin.kind == PageOrigin::Kind::local && !lookup.app_command_flag) {
    return route;  // the program's own pages call its own commands freely
  }
  if (!granted && call.command != kChannelDataFetchCommand) {
    return std::unexpected(Refusal{call.command});
  }
  return route;
}

std::expected<CallRoute, Refusal> resolve_call(const PermissionAuthority& authority,
                                               std::mutex& lock, const CallSite& call) {
  GrantLookup lookup;
  {
    const std::lock_guard<std::mutex> held(lock);
    lookup = look_up_grants(authority, call);
  }
  return route_call(call, std::move(lookup));
}

}  // namespace pexo::fw::acl
