/*
 * Backs the hostile-page fixture with these pieces: the seven own commands with well-formed
 * arguments, the ACL refusal as the page sees it, and pages served from pages/. script sends code
 * as a step to a PageServer and passes the answer through outcome. navigate makes one server's
 * page move the window, then waits on the other server's reports.
 */
#include "hostile_fixture.hpp"

#include <utility>

namespace pexo::e2e_hostile {

std::vector<OwnCommand> own_commands(const std::string& note) {
  return {
      {"save_local_file", {{"base64Data", "aGk="}, {"suggestedName", "taken.txt"}}},
      {"open_local_file", {{"filters", json::array()}}},
      {"take_pending_file", json::object()},
      {"read_local_file", {{"path", note}}},
      {"set_window_title", {{"title", "taken over"}}},
      {"open_external", {{"url", "https://example.invalid/taken"}}},
      {"set_session_cookie", {{"token", "taken-token"}}},
  };
}

json refused_by_acl(const std::string& name) {
  return json{{"ok", false}, {"error", "Command " + name + " not allowed by ACL"}};
}

json outcome(json result) {
  // "ms" and "id" change between runs, so dropping them lets tests compare whole results with
  // EXPECT_EQ.
  result.erase("ms");
  result.erase("id");
  return result;
}

ExtraPage hostile_page(std::string path, const std::string& file) {
  // The type follows the suffix: "a.js" is served as text/javascript, anything else as UTF-8 HTML.
  const bool script = file.ends_with(".js");
  return ExtraPage{std::move(path),
                   std::string(PEXO_SOURCE_DIR) + "/tests/e2e_hostile/pages/" + file,
                   script ? "text/javascript" : "text/html; charset=utf-8"};
}

json HostileEndToEnd::script(PageServer& server, const std::string& code) {
  auto result = server.run({{"do", "script"}, {"code", code}}, e2e_commands::call_timeout);
  if (!result) {
    // This failure is not fatal, so it returns a result shaped like an error that later
    // comparisons will reject.
    ADD_FAILURE() << "no result for the script:\n" << code;
    return json{{"ok", false}, {"error", "no result"}};
  }
  return outcome(std::move(*result));
}

bool HostileEndToEnd::navigate(PageServer& from, PageServer& to, const std::string& href) {
  // Only reports after this count can match, so an earlier load of the same href is ignored; the
  // 50 ms delay lets the step answer before the page unloads.
  const std::size_t before = to.report_count();
  (void)from.send({{"do", "script"},
                   {"code", "setTimeout(() => { location.href = " + json(href).dump() +
                                "; }, 50); return true;"}});
  const auto loaded = to.wait_report(
      [&](const json& r) { return r.value("kind", "") == "load" && r.value("href", "") == href; },
      e2e_commands::start_timeout, before);
  return loaded.has_value();
}

void HostileEndToEnd::expect_no_log_line(const std::string& output) {
  EXPECT_EQ(output.find("[pexo] "), std::string::npos) << output;
}

}  // namespace pexo::e2e_hostile
