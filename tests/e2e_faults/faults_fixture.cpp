/*
 * Extends the commands fixture with a page server that also serves these tests' page modules under
 * /faults/. It runs their exports as "script" steps and unwraps the value each one answers. It
 * also probes the program from outside: its resident memory, the single web process below it, and
 * the load reports of the development page.
 */
#include "faults_fixture.hpp"

#include <thread>
#include <vector>

namespace pexo::e2e_faults {

void FaultsEndToEnd::SetUp() {
  CommandsEndToEnd::SetUp();
  // A fatal failure in the base setup leaves nothing to build on.
  if (HasFatalFailure()) return;
  const std::string pages = std::string(PEXO_SOURCE_DIR) + "/tests/e2e_faults/pages/";
  // Resetting first frees port 3000, so the new server can bind it; otherwise it would try while
  // the old one still held it.
  server_.reset();  // the port is taken again at once, with the modules besides
  server_ = std::make_unique<e2e_commands::PageServer>(
      3000, std::vector<e2e_commands::ExtraPage>{
                {"/faults/malformed.js", pages + "malformed.js", "text/javascript"},
                {"/faults/load.js", pages + "load.js", "text/javascript"},
            });
  ASSERT_TRUE(server_->listening()) << "127.0.0.1:3000 is taken";
}

int FaultsEndToEnd::run_module_later(const std::string& module, const std::string& function,
                                     const nlohmann::json& args) {
  // The arguments are written into the call as JSON text: module "load", function "inFlight" and
  // {"count":3} become "return (await import('/faults/load.js')).inFlight({\"count\":3});".
  return server_->send({{"do", "script"},
                        {"code", "return (await import('/faults/" + module + ".js'))." + function +
                                     "(" + args.dump() + ");"}});
}

std::optional<nlohmann::json> FaultsEndToEnd::run_module(const std::string& module,
                                                         const std::string& function,
                                                         const nlohmann::json& args,
                                                         std::chrono::milliseconds timeout) {
  const auto result = server_->wait_result(run_module_later(module, function, args), timeout);
  if (!result) {
    ADD_FAILURE() << module << "." << function << " did not answer within " << timeout.count()
                  << " ms";
    return std::nullopt;
  }
  // Only an answer with "ok" true and a "value" counts; anything else fails the test.
  if (result->value("ok", false) != true || !result->contains("value")) {
    ADD_FAILURE() << module << "." << function << " failed: " << result->dump();
    return std::nullopt;
  }
  return (*result)["value"];
}

Memory FaultsEndToEnd::memory(const e2e::ProgramProcess& program) {
  const auto read = memory_of(program.pid());
  EXPECT_TRUE(read) << "cannot read the memory of " << program.pid();
  // After a failed read the test goes on with a default Memory.
  return read.value_or(Memory{});
}

std::optional<pid_t> FaultsEndToEnd::web_process(const e2e::ProgramProcess& program,
                                                 std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::vector<pid_t> found;
  while (std::chrono::steady_clock::now() < deadline) {
    found = descendants_named(program.pid(), web_process_name);
    // Zero or several processes, as while one is restarting, mean polling goes on until the
    // deadline.
    if (found.size() == 1) return found.front();
    std::this_thread::sleep_for(50ms);
  }
  ADD_FAILURE() << found.size() << " web processes below " << program.pid();
  return std::nullopt;
}

std::optional<nlohmann::json> FaultsEndToEnd::wait_dashboard_load(std::size_t from) {
  return server_->wait_report(
      [](const nlohmann::json& report) {
        // A report without "kind" or "href" reads them as "" and does not match.
        return report.value("kind", "") == "load" &&
               report.value("href", "") == e2e_commands::development_page;
      },
      e2e_commands::start_timeout, from);
}

}  // namespace pexo::e2e_faults
