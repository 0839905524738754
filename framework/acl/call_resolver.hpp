// Decides, for one call of a page, whether the permission authority grants it
// and where it goes: the program's dispatcher or a plug-in.
//
// Resolution has two steps so that the authority's lock covers only the table
// lookups: look_up_grants under the lock, route_call after releasing it. The
// grants found are pointers into the authority's tables, which never change
// after start, so they stay valid for the application's life.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/acl/permission_authority.hpp"
#include "url/url.hpp"

namespace pexo::fw::acl {

// The bridge's own command that hands a page the data of a channel; it is
// served without a grant.
inline constexpr std::string_view kChannelDataFetchCommand = "plugin:__bridge|fetch_channel_data";

// The scheme and host under which the program's own scheme handler serves its assets.
inline constexpr std::string_view kLocalScheme = "pexo";
inline constexpr std::string_view kLocalHost = "localhost";

// Where the calling page is, as the trusted side knows it.
struct PageOrigin {
  enum class Kind : std::uint8_t { local, remote };
  Kind kind = Kind::remote;
  const url::Url* address = nullptr;  // the page's committed address; always set for remote

  [[nodiscard]] static PageOrigin local() noexcept { return {Kind::local, nullptr}; }
  [[nodiscard]] static PageOrigin remote(const url::Url& address) noexcept {
    return {Kind::remote, &address};
  }
};

// Local only for "pexo://localhost" (no port), which our own scheme handler serves. An
// http(s) page on a host named like a local origin ("pexo.localhost") is
// remote: on Linux such a name can reach a real server on loopback.
[[nodiscard]] PageOrigin classify_page(const url::Url& committed) noexcept;

// One call as the bridge received it. The views must outlive the resolution.
struct CallSite {
  std::string_view command;  // the command text as the page sent it
  std::string_view window_label;
  std::string_view webview_label;
  PageOrigin origin;
};

// The grants of one table key that matched a call, in table order. Holds
// positions in the key's list, inline up to kInline matches, so the common
// case allocates nothing.
class GrantMatches {
 public:
  static constexpr std::size_t kInline = 8;

  GrantMatches() = default;
  explicit GrantMatches(std::span<const CommandGrant> list) noexcept : list_(list) {}

  void add(std::size_t position);

  [[nodiscard]] std::size_t size() const noexcept { return count_; }
  [[nodiscard]] bool empty() const noexcept { return count_ == 0; }
  // The i-th matching grant, and its position in the key's list.
  [[nodiscard]] const CommandGrant& operator[](std::size_t i) const noexcept {
    return list_[position(i)];
  }
  [[nodiscard]] std::size_t position(std::size_t i) const noexcept {
    return count_ <= kInline ? inline_[i] : overflow_[i];
  }

  // Copies of the matching grants, for a consumer that keeps them.
  [[nodiscard]] std::vector<CommandGrant> copies() const;
  [[nodiscard]] std::vector<const CommandGrant*> pointers() const;

 private:
  std::span<const CommandGrant> list_;
  std::array<std::uint32_t, kInline> inline_{};
  std::vector<std::uint32_t> overflow_;  // every position, once more than kInline match
  std::size_t count_ = 0;
};

// What the lookup under the authority's lock found.
struct GrantLookup {
  bool denied = false;   // the denied table holds the command for the page's origin
  GrantMatches allowed;  // the allowed table's grants that match origin and labels
  bool app_command_flag = false;

  [[nodiscard]] bool granted() const noexcept { return !denied && !allowed.empty(); }
};

// Steps 1 to 3 of a call: the denied table (origin only), then the allowed
// table (origin and labels), and the app-command flag. Hold the authority's lock.
[[nodiscard]] GrantLookup look_up_grants(const PermissionAuthority& authority,
                                         const CallSite& call);

// Where a permitted call goes.
struct CallRoute {
  enum class Target : std::uint8_t { dispatcher, plugin };
  Target target = Target::dispatcher;
  // dispatcher: the whole command text; plugin: the text after "plugin:NAME|" up
  // to the next "|" (empty when there is none). A view into CallSite::command.
  std::string_view command;
  std::string_view plugin;  // the plug-in name; empty for the dispatcher
  GrantMatches grants;      // the matching grants, in table order
};

// A call the tables do not permit. The page is told message().
struct Refusal {
  std::string_view command;  // the whole command text as sent

  // "Command {command} not allowed by ACL"
  [[nodiscard]] std::string message() const;
};

// The split of the command text and the routing decision, after the lookup.
[[nodiscard]] std::expected<CallRoute, Refusal> route_call(const CallSite& call,
                                                           GrantLookup lookup);

// Both steps, holding `lock` for the lookup only; no command runs under it.
[[nodiscard]] std::expected<CallRoute, Refusal> resolve_call(const PermissionAuthority& authority,
                                                             std::mutex& lock,
                                                             const CallSite& call);

}  // namespace pexo::fw::acl
