// The real program on the development page with a session cookie set through the page: where
// the token may be found afterwards, and which diagnostic lines the run wrote.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "commands_fixture.hpp"

namespace pexo::e2e_secrets {

// Distinctive enough to appear nowhere by chance. The page sends it with a
// double quote in it, which the cookie leaves out.
inline constexpr std::string_view token = "pexoSessionSecret7f3c9a1eQz";
inline constexpr std::string_view sent_token = "pexoSession\"Secret7f3c9a1eQz";

// A result without the parts that vary from run to run.
[[nodiscard]] nlohmann::json outcome(nlohmann::json result);

class SecretsEndToEnd : public e2e_commands::CommandsEndToEnd {
 protected:
  // The webview's own store under $APPLOCALDATA of the instance started last.
  [[nodiscard]] std::filesystem::path store_folder() const;

  // Sets the cookie and waits for the dashboard the script sends the window to.
  void set_cookie(e2e::ProgramProcess& program);

  // No file under the instance's folders but the cookie store holds the
  // token; the store does (so the scan can see it), and it lies in a folder
  // that only the user may enter.
  void expect_token_only_in_the_store() const;

  // The output holds the token in no form, and every "[pexo] " line in it has
  // a known form.
  static void expect_clean_output(const std::string& output);
};

}  // namespace pexo::e2e_secrets
