// Hostile pages against the real program: the commands' fixture, with pages of another origin
// and helpers that move the main window and run code in whichever page it shows.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "commands_fixture.hpp"

namespace pexo::e2e_hostile {

using e2e_commands::ExtraPage;
using e2e_commands::PageServer;
using nlohmann::json;

inline constexpr std::string_view other_origin = "http://localhost:3001";

// One of the program's own commands with arguments it would accept.
struct OwnCommand {
  std::string name;
  json args;
};
// All seven, each with well-formed arguments: `note` for the read, nothing
// anyone could open for the rest.
[[nodiscard]] std::vector<OwnCommand> own_commands(const std::string& note);

// "Command {name} not allowed by ACL" as the page sees it.
[[nodiscard]] json refused_by_acl(const std::string& name);
// A step's result without what varies from run to run.
[[nodiscard]] json outcome(json result);

// A page of this folder's pages/ for a PageServer.
[[nodiscard]] ExtraPage hostile_page(std::string path, const std::string& file);

class HostileEndToEnd : public e2e_commands::CommandsEndToEnd {
 protected:
  // Runs `code` as an async function body in the page of `server`: its
  // {ok, value} or {ok: false, error}.
  json script(PageServer& server, const std::string& code);
  json script(const std::string& code) { return script(*server_, code); }

  // The page of `from` sends the main window to `href` (after its step has
  // answered); true once `to` reports the page loaded there.
  bool navigate(PageServer& from, PageServer& to, const std::string& href);

  // No line of the program's own ("[pexo] ") in `output`.
  static void expect_no_log_line(const std::string& output);
};

}  // namespace pexo::e2e_hostile
