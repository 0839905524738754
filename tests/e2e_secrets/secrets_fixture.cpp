/*
 * Checks where the session token ends up after the program runs with a session cookie, and what
 * the run printed. set_cookie asks the page to set the cookie and waits for the reload report.
 * expect_token_only_in_the_store then scans the instance's home twice, once without the cookie
 * store and once inside it, and checks the store folder's mode and owner. expect_clean_output
 * checks the captured output. store_folder and in_cookie_store both work from the one identifier
 * under home's data folder.
 */
#include "secrets_fixture.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include "diagnostic_lines.hpp"
#include "token_scan.hpp"

namespace pexo::e2e_secrets {
namespace {

constexpr std::string_view identifier = "com.pexo-ravude.desktop";

// The cookie database and the journal files SQLite keeps beside it.
bool in_cookie_store(const std::filesystem::path& path, const std::filesystem::path& store) {
  // Only direct children of the store count, matched by name prefix: store/cookies and
  // store/cookies-journal match, while store/sub/cookies and store/Cookies do not.
  return path.parent_path() == store && path.filename().string().starts_with("cookies");
}

}  // namespace

// Drops the "ms" and "id" keys so that results from two runs can be compared with ==; an absent
// key is left alone.
nlohmann::json outcome(nlohmann::json result) {
  result.erase("ms");
  result.erase("id");
  return result;
}

std::filesystem::path SecretsEndToEnd::store_folder() const {
  return home().root() / "data" / identifier;
}

void SecretsEndToEnd::set_cookie(e2e::ProgramProcess& program) {
  // The count from before the call is passed as the starting point of the wait, so it looks for a
  // load report that arrives after the cookie request.
  const std::size_t before = server_->report_count();
  (void)call_later("set_session_cookie", {{"token", std::string(sent_token)}});
  const auto reloaded =
      server_->wait_report([](const nlohmann::json& r) { return r.value("kind", "") == "load"; },
                           e2e_commands::start_timeout, before);
  ASSERT_TRUE(reloaded) << program.output();
  EXPECT_EQ((*reloaded)["href"], e2e_commands::development_page);
  // The page sent sent_token, with its double quote, but the cookie it reports back must hold
  // token.
  EXPECT_EQ((*reloaded)["cookie"], "better-auth.session_token=" + std::string(token));
}

void SecretsEndToEnd::expect_token_only_in_the_store() const {
  const auto store = store_folder();
  // Scans the whole home with the cookie store left out, where no file may hold the token. At
  // least one file must have been read, so an empty or failed walk does not pass.
  const ScanResult everything =
      scan_for_secret(home().root(), token,
                      [&](const std::filesystem::path& p) { return in_cookie_store(p, store); });
  // The message is only built when the check fails, so front() is reached only when problems is
  // non-empty.
  EXPECT_TRUE(everything.problems.empty()) << everything.problems.front();
  EXPECT_GT(everything.files_read, 0U);
  for (const auto& path : everything.holding) ADD_FAILURE() << "the token is in " << path;

  // The opposite skip reads only the cookie files, showing that the scan can find the token where
  // it belongs.
  const ScanResult in_store = scan_for_secret(
      store, token, [&](const std::filesystem::path& p) { return !in_cookie_store(p, store); });
  EXPECT_FALSE(in_store.holding.empty()) << "the cookie store does not keep the session";

  struct stat meta {};
  ASSERT_EQ(::stat(store.c_str(), &meta), 0) << store;
  // Only the permission bits are compared; 0700 gives the owner full access and gives group and
  // others nothing.
  EXPECT_EQ(meta.st_mode & 0777, 0700U) << store;
  EXPECT_EQ(meta.st_uid, ::geteuid()) << store;
}

void SecretsEndToEnd::expect_clean_output(const std::string& output) {
  EXPECT_FALSE(holds_secret(output, token)) << output;
  EXPECT_FALSE(holds_secret(output, sent_token)) << output;
  for (const auto& line : diagnostic_lines(output)) {
    EXPECT_TRUE(has_diagnostic_form(line)) << "a line of no known form: " << line;
  }
}

}  // namespace pexo::e2e_secrets
