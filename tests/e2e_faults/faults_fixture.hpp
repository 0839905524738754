// The real program under X with the command page, plus the page modules of these tests
// (served under /faults/) and what the tests watch from outside: resident memory and the
// engine's web processes.
#pragma once

#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "commands_fixture.hpp"
#include "process_probe.hpp"

namespace pexo::e2e_faults {

using namespace std::chrono_literals;

class FaultsEndToEnd : public e2e_commands::CommandsEndToEnd {
 protected:
  void SetUp() override;

  // The page imports /faults/`module`.js and calls its export `function` with
  // `args`; the step's id.
  int run_module_later(const std::string& module, const std::string& function,
                       const nlohmann::json& args);
  // The same, waiting for the value the function answers; fails the test
  // (and returns none) when it throws or takes longer than `timeout`.
  std::optional<nlohmann::json> run_module(const std::string& module, const std::string& function,
                                           const nlohmann::json& args,
                                           std::chrono::milliseconds timeout);

  // The program's memory now; fails the test when it cannot be read.
  Memory memory(const e2e::ProgramProcess& program);
  // Waits until the program has exactly one web process and answers it.
  std::optional<pid_t> web_process(const e2e::ProgramProcess& program,
                                   std::chrono::milliseconds timeout);
  // Waits for a "load" report of the development page from the `from`th on.
  std::optional<nlohmann::json> wait_dashboard_load(std::size_t from);
};

// Megabytes of KiB, for the figures the tests print.
[[nodiscard]] inline double mib(std::uint64_t kib) {
  return static_cast<double>(kib) / 1024.0;
}

}  // namespace pexo::e2e_faults
