// Resolution of a page's call against the program's tables and small synthetic ones.
#include "framework/acl/call_resolver.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "framework/acl/remote_origin.hpp"
#include "manifest/permissions/permission_tables.hpp"

namespace pexo::acl_test {
namespace {

using fw::acl::CallRoute;
using fw::acl::CallSite;
using fw::acl::PageOrigin;
using ::testing::ElementsAreArray;

// Built once, on first use, from the program's own permission tables and shared by every test
// here; being a function-local static, that first build happens only once.
const fw::acl::PermissionAuthority& program_authority() {
  static const fw::acl::PermissionAuthority authority = [] {
    fw::acl::PermissionAuthority built;
    manifest::fill_permission_authority(built);
    return built;
  }();
  return authority;
}

// Aborts after recording the failure, because every caller goes on to use the URL.
url::Url parsed(std::string_view text) {
  auto url = url::Url::parse(text);
  if (!url) {
    ADD_FAILURE() << "does not parse: " << text;
    std::abort();
  }
  return *url;
}

// What a call comes to: refused, or a route with the positions of its grants.
struct Outcome {
  // plugin stays empty for refused and dispatcher outcomes, and command stays empty for refused
  // ones, so equality compares whole outcomes field by field.
  enum class Kind { refused, dispatcher, plugin } kind;
  std::string plugin;
  std::string command;
  std::vector<std::size_t> positions;
  friend bool operator==(const Outcome&, const Outcome&) = default;
};

void PrintTo(const Outcome& outcome, std::ostream* out) {
  // Indexed by the enum's value, so this array must list the kinds in the enum's order. googletest
  // finds PrintTo by argument-dependent lookup and uses it to show failing outcomes.
  const char* kinds[] = {"refused", "dispatcher", "plugin"};
  *out << kinds[static_cast<int>(outcome.kind)] << " " << outcome.plugin << " " << outcome.command
       << " [";
  for (const auto p : outcome.positions) *out << p << " ";
  *out << "]";
}

Outcome refused() {
  return {Outcome::Kind::refused, "", "", {}};
}
Outcome dispatcher(std::string command, std::vector<std::size_t> positions) {
  return {Outcome::Kind::dispatcher, "", std::move(command), std::move(positions)};
}
Outcome plugin(std::string name, std::string command, std::vector<std::size_t> positions) {
  return {Outcome::Kind::plugin, std::move(name), std::move(command), std::move(positions)};
}

// "local" stands for the program's own page; anything else is the page's address.
Outcome resolve(const fw::acl::PermissionAuthority& authority, std::string_view command,
                std::string_view window, std::string_view webview, std::string_view page) {
  // The parsed URL lives in this frame because the classified origin of a remote page refers to
  // it, as ClassifiesOnlyOurSchemeHandlerAsLocal checks, so it must outlive the call below.
  std::optional<url::Url> address;
  PageOrigin origin = PageOrigin::local();
  if (page != "local") {
    address = parsed(page);
    origin = fw::acl::classify_page(*address);
  }
  // A fresh mutex for each call: resolve_call needs one to hold while it looks up the grants.
  std::mutex lock;
  const CallSite call{command, window, webview, origin};
  const auto route = fw::acl::resolve_call(authority, lock, call);
  if (!route) {
    // Every refusal, whatever its cause, is expected to carry this one message, naming the command
    // as it was given.
    EXPECT_EQ(route.error().message(), "Command " + std::string(command) + " not allowed by ACL");
    return refused();
  }
  Outcome outcome{route->target == CallRoute::Target::plugin ? Outcome::Kind::plugin
                                                             : Outcome::Kind::dispatcher,
                  std::string(route->plugin),
                  std::string(route->command),
                  {}};
  // Positions are indexes into the table's grant list for the command, in order; for example,
  // positions {1, 4} mean the second and fifth grants matched.
  for (std::size_t i = 0; i < route->grants.size(); ++i) {
    outcome.positions.push_back(route->grants.position(i));
    // The grant handed out is the table's own, at that position.
    EXPECT_EQ(&route->grants[i],
              &authority.allowed.at(std::string(command))[outcome.positions.back()]);
  }
  return outcome;
}

// The production page; most matrix cases vary one part of it.
constexpr std::string_view kDashboard = "https://app.pexo-ravude.com/dashboard";

struct MatrixCase {
  std::string command;
  std::string window;
  std::string webview;
  std::string page;
  Outcome expected;
};

TEST(CallResolver, ProgramTablesMatrix) {
  // The expected positions show the layout of the program's tables. For plugin:window|title,
  // position 0 serves local pages, 1 the production origin and 2 the development origin on port
  // 3000. A host that only starts or ends like the production host, another port, or plain HTTP
  // matches no grant. Own commands from local pages go to the dispatcher even from another window
  // or with no table entry, while remote pages always need a grant. The channel-data fetch routes
  // with no grant from any window and origin.
  const std::vector<MatrixCase> cases = {
      // Production origin, any path, query and fragment.
      {"plugin:window|title", "main", "main", std::string(kDashboard),
       plugin("window", "title", {1})},
      {"plugin:window|title", "main", "main", "https://app.pexo-ravude.com/dashboard?doc=42#top",
       plugin("window", "title", {1})},
      {"plugin:window|title", "main", "main", "https://app.pexo-ravude.com",
       plugin("window", "title", {1})},
      {"plugin:window|title", "main", "main", "https://APP.pexo-ravude.com:443/a/b/?",
       plugin("window", "title", {1})},
      {"plugin:fs|read_file", "main", "main", "https://app.pexo-ravude.com/x#",
       plugin("fs", "read_file", {1})},
      {"plugin:window|set_title", "main", "main", std::string(kDashboard), refused()},
      {"plugin:fs|write_file", "main", "main", std::string(kDashboard), refused()},
      // Development origin; another port; plain HTTP or another host of production.
      {"plugin:window|title", "main", "main", "http://localhost:3000/dashboard",
       plugin("window", "title", {2})},
      {"plugin:window|title", "main", "main", "http://localhost:3001/dashboard", refused()},
      {"plugin:window|title", "main", "main", "http://localhost/dashboard", refused()},
      {"plugin:window|title", "main", "main", "http://app.pexo-ravude.com/dashboard", refused()},
      {"plugin:window|title", "main", "main", "https://app.pexo-ravude.com:8443/", refused()},
      {"plugin:window|title", "main", "main", "https://evil.app.pexo-ravude.com/", refused()},
      {"plugin:window|title", "main", "main", "https://app.pexo-ravude.com.evil.example/",
       refused()},
      {"plugin:window|title", "main", "main", "https://example.com/", refused()},
      // Window labels: case-sensitive, and the webview's label never decides.
      {"plugin:window|title", "Main", "main", std::string(kDashboard), refused()},
      {"plugin:window|title", "main2", "main", std::string(kDashboard), refused()},
      {"plugin:window|title", "other", "main", std::string(kDashboard), refused()},
      {"plugin:window|title", "main", "other", std::string(kDashboard),
       plugin("window", "title", {1})},
      {"plugin:window|title", "other", "main", "local", refused()},
      // Own commands.
      {"save_local_file", "main", "main", std::string(kDashboard),
       dispatcher("save_local_file", {1})},
      {"save_local_file", "main", "main", "http://localhost:3000/",
       dispatcher("save_local_file", {2})},
      {"take_pending_file", "main", "main", "https://example.com/", refused()},
      {"save_local_file", "main", "main", "local", dispatcher("save_local_file", {0})},
      {"save_local_file", "other", "other", "local", dispatcher("save_local_file", {})},
      {"save_local_file", "other", "main", std::string(kDashboard), refused()},
      // Names no table holds.
      {"no_such_command", "main", "main", "local", dispatcher("no_such_command", {})},
      {"no_such_command", "main", "main", std::string(kDashboard), refused()},
      {"plugin:window", "main", "main", std::string(kDashboard), refused()},
      {"plugin:window", "main", "main", "local", refused()},
      {"plugin:window|title|extra", "main", "main", std::string(kDashboard), refused()},
      {"plugin:nothing|title", "main", "main", std::string(kDashboard), refused()},
      {"", "main", "main", std::string(kDashboard), refused()},
      // Local pages get the local grants of plug-in commands.
      {"plugin:window|title", "main", "main", "local", plugin("window", "title", {0})},
      {"plugin:fs|write_file", "main", "main", "local", refused()},
      // The key granted twice over carries both matching grants.
      {"plugin:opener|open_url", "main", "main", std::string(kDashboard),
       plugin("opener", "open_url", {1, 4})},
      {"plugin:fs|read_text_file_lines_next", "main", "main", "local",
       plugin("fs", "read_text_file_lines_next", {0, 3})},
      // A host named like a local origin, over http or https, is a remote page.
      {"plugin:window|title", "main", "main", "http://pexo.localhost/", refused()},
      {"save_local_file", "main", "main", "http://pexo.localhost/", refused()},
      {"save_local_file", "main", "main", "https://pexo.localhost/index.html", refused()},
      {"save_local_file", "main", "main", "pexo://localhost.evil/", refused()},
      {"save_local_file", "main", "main", "pexo://localhost/index.html",
       dispatcher("save_local_file", {0})},
      // The bridge's channel-data fetch needs no grant.
      {std::string(fw::acl::kChannelDataFetchCommand), "other", "other", "https://example.com/",
       plugin("__bridge", "fetch_channel_data", {})},
  };
  // Streams the case into the failure message, since the loop alone would not say which row
  // failed.
  for (const auto& c : cases) {
    EXPECT_EQ(resolve(program_authority(), c.command, c.window, c.webview, c.page), c.expected)
        << c.command << " from " << c.window << "/" << c.webview << " at " << c.page;
  }
}

TEST(CallResolver, EveryGrantedKeyIsServedFromBothRemoteOriginsAndRefusedElsewhere) {
  // Every key in the allowed table must have a grant for the main window at both remote origins,
  // and none for a host that differs only in its last label; so a key granted to local pages alone
  // would fail here.
  for (const auto& [key, grants] : program_authority().allowed) {
    for (const char* page : {"https://app.pexo-ravude.com/dashboard", "http://localhost:3000/x"}) {
      const auto outcome = resolve(program_authority(), key, "main", "main", page);
      EXPECT_NE(outcome.kind, Outcome::Kind::refused) << key << " at " << page;
    }
    EXPECT_EQ(resolve(program_authority(), key, "main", "main", "https://app.pexo-ravude.org/"),
              refused())
        << key;
  }
}

TEST(CallResolver, ClassifiesOnlyOurSchemeHandlerAsLocal) {
  // Only the own scheme with host localhost and no explicit port is local. Lookalike hosts over
  // http or https, other hosts, an explicit port, an opaque path and file URLs are all remote.
  const std::vector<std::pair<std::string, PageOrigin::Kind>> cases = {
      {"pexo://localhost/", PageOrigin::Kind::local},
      {"pexo://localhost/index.html?x=1#y", PageOrigin::Kind::local},
      {"pexo://localhost:8080/", PageOrigin::Kind::remote},
      {"pexo://other/", PageOrigin::Kind::remote},
      {"pexo:localhost", PageOrigin::Kind::remote},
      {"http://pexo.localhost/", PageOrigin::Kind::remote},
      {"https://pexo.localhost/", PageOrigin::Kind::remote},
      {"http://localhost/", PageOrigin::Kind::remote},
      {"http://localhost:3000/dashboard", PageOrigin::Kind::remote},
      {"file:///index.html", PageOrigin::Kind::remote},
  };
  for (const auto& [page, kind] : cases) {
    const auto address = parsed(page);
    const auto origin = fw::acl::classify_page(address);
    EXPECT_EQ(origin.kind, kind) << page;
    if (kind == PageOrigin::Kind::remote) {
      // A remote origin refers to the URL it was classified from rather than holding a copy, so
      // its address is the address of this local.
      EXPECT_EQ(origin.address, &address) << page;
    }
  }
}

// Small tables for the rules the program's own tables never exercise.
class SyntheticTables : public ::testing::Test {
 protected:
  // Compiles a window or webview label pattern; value() assumes that every text a test passes here
  // compiles.
  static glob::Pattern label(std::string_view text) {
    return glob::Pattern::compile(text, glob::Flavor::label).value();
  }
  static fw::acl::CommandGrant remote(std::string_view origin, std::string_view window) {
    // A grant for one remote origin and one window pattern, with no webview patterns.
    return {fw::acl::compile_remote_origin(origin).value(), {label(window)}, {}, std::nullopt};
  }
  static fw::acl::CommandGrant local(std::string_view window) {
    // The local-page counterpart, with an empty LocalOrigin.
    return {fw::acl::LocalOrigin{}, {label(window)}, {}, std::nullopt};
  }

  fw::acl::PermissionAuthority authority;
};

TEST_F(SyntheticTables, DenialsWeighByOriginAlone) {
  // Each denial names window nobody, yet it still refuses window main at a.example, because a
  // denial is weighed by its origin only. b.example has no denial, so the second grant, at
  // position 1, applies.
  authority.allowed["plugin:x|go"] = {remote("https://a.example", "main"),
                                      remote("https://b.example", "main")};
  authority.denied["plugin:x|go"] = {remote("https://a.example", "nobody")};
  authority.allowed["mine"] = {remote("https://a.example", "main")};
  authority.denied["mine"] = {local("nobody"), remote("https://a.example", "nobody")};
  EXPECT_EQ(resolve(authority, "plugin:x|go", "main", "main", "https://a.example/"), refused());
  EXPECT_EQ(resolve(authority, "plugin:x|go", "main", "main", "https://b.example/"),
            plugin("x", "go", {1}));
  // mine is an own command, so the remote denial refuses it just as it refuses a plug-in command.
  EXPECT_EQ(resolve(authority, "mine", "main", "main", "https://a.example/"), refused());
  // Own commands from local pages are the program's business whatever the tables say.
  EXPECT_EQ(resolve(authority, "mine", "main", "main", "local"), dispatcher("mine", {}));
}

TEST_F(SyntheticTables, TheAppCommandFlagSubjectsLocalPagesToTheTables) {
  // With the flag set, own commands from local pages need a matching grant like any other command:
  // window other and an unlisted command are both refused.
  authority.app_command_flag = true;
  authority.allowed["mine"] = {local("main")};
  EXPECT_EQ(resolve(authority, "mine", "main", "main", "local"), dispatcher("mine", {0}));
  EXPECT_EQ(resolve(authority, "mine", "other", "main", "local"), refused());
  EXPECT_EQ(resolve(authority, "theirs", "main", "main", "local"), refused());
}

TEST_F(SyntheticTables, WebviewPatternsAndWindowPatternsEitherMatch) {
  fw::acl::CommandGrant grant = local("win-*");
  grant.webview_patterns.push_back(label("view"));
  authority.allowed["plugin:x|go"] = {grant};
  // The grant has window pattern win-* and webview pattern view; a match on either one is enough,
  // and only a call that matches neither is refused.
  EXPECT_EQ(resolve(authority, "plugin:x|go", "win-1", "nope", "local"), plugin("x", "go", {0}));
  EXPECT_EQ(resolve(authority, "plugin:x|go", "nope", "view", "local"), plugin("x", "go", {0}));
  EXPECT_EQ(resolve(authority, "plugin:x|go", "nope", "nope", "local"), refused());
}

// Literal labels are compared as bytes, everything else goes to the matcher:
// both must give the matcher's answer.
TEST_F(SyntheticTables, LabelMatchingAgreesWithTheGlobMatcher) {
  // Patterns that the glob compiler rejects are skipped. The rest cover wildcards, a bracket
  // class, a trailing space, non-ASCII text, an invalid byte and the empty pattern.
  const std::vector<std::string> patterns = {"main", "Main",     "ma*", "m?in", "[m]ain", "main ",
                                             "메인", "ma\xffin", "",    "*",    "]",      "a]b"};
  const std::vector<std::string> labels = {"main", "Main", "mai", "main ", "메인", "ma\xffin",
                                           "",     "]",    "a]b", "maim",  "xmain"};
  for (const auto& text : patterns) {
    const auto pattern = glob::Pattern::compile(text, glob::Flavor::label);
    if (!pattern) continue;
    authority.allowed["plugin:x|go"] = {local(text)};
    for (const auto& label : labels) {
      // The webview label plays no part here, since local() grants carry no webview patterns.
      const bool granted =
          resolve(authority, "plugin:x|go", label, "-", "local").kind == Outcome::Kind::plugin;
      EXPECT_EQ(granted, pattern->matches(label)) << "'" << text << "' on '" << label << "'";
    }
  }
}

TEST_F(SyntheticTables, MoreMatchesThanFitInlineKeepTheirOrder) {
  std::vector<fw::acl::CommandGrant> grants;
  std::vector<std::size_t> expected;
  // 2 * kInline + 3 grants, more than the inline capacity. Every i with i % 3 == 1 is for window
  // other, so positions 1, 4, 7 and so on are left out, and the rest must stay in order.
  for (std::size_t i = 0; i < 2 * fw::acl::GrantMatches::kInline + 3; ++i) {
    grants.push_back(i % 3 == 1 ? local("other") : local("main"));
    if (i % 3 != 1) expected.push_back(i);
  }
  authority.allowed["plugin:x|go"] = grants;
  EXPECT_EQ(resolve(authority, "plugin:x|go", "main", "main", "local"),
            plugin("x", "go", expected));

  std::mutex lock;
  const auto route =
      fw::acl::resolve_call(authority, lock, {"plugin:x|go", "main", "main", PageOrigin::local()});
  ASSERT_TRUE(route.has_value());
  // copies() and pointers() expose the same matches; each pointer must be the table's own grant at
  // the expected position, in order.
  EXPECT_EQ(route->grants.copies().size(), expected.size());
  const auto pointers = route->grants.pointers();
  ASSERT_EQ(pointers.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(pointers[i], &authority.allowed.at("plugin:x|go")[expected[i]]);
  }
}

TEST_F(SyntheticTables, TheLookupHoldsTheLockAndTheRoutingDoesNot) {
  authority.allowed["plugin:x|go"] = {local("main")};
  std::mutex lock;
  const CallSite call{"plugin:x|go", "main", "main", PageOrigin::local()};
  // The whole resolution, after which the lock must be free again.
  const auto route = fw::acl::resolve_call(authority, lock, call);
  ASSERT_TRUE(route.has_value());
  // Released again: a second holder gets it at once.
  EXPECT_TRUE(lock.try_lock());
  lock.unlock();
  // The two steps give the same answer as the whole.
  const auto lookup = fw::acl::look_up_grants(authority, call);
  EXPECT_TRUE(lookup.granted());
  EXPECT_FALSE(lookup.app_command_flag);
  const auto routed = fw::acl::route_call(call, lookup);
  ASSERT_TRUE(routed.has_value());
  EXPECT_EQ(routed->plugin, "x");
  EXPECT_EQ(routed->command, "go");
}

}  // namespace
}  // namespace pexo::acl_test
