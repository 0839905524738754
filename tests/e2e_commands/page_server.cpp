/*
 * Serves the command page, its script, a page for a cross-origin iframe and any extra pages a test
 * names through a PageHost, and hands the page numbered steps. It then picks out, by id, the
 * result the page posts back to "/result". send stamps and queues each step under the mutex, and
 * run is send followed by wait_result.
 */
#include "page_server.hpp"

namespace pexo::e2e_commands {
namespace {

std::string fixture(const char* name) {
  // The path is built from PEXO_SOURCE_DIR, so the fixtures are found whatever the working
  // directory is.
  return e2e::PageHost::file_text(std::string(PEXO_SOURCE_DIR) + "/tests/e2e_commands/pages/" +
                                  name);
}

std::vector<e2e::PageHost::File> files(const std::vector<ExtraPage>& extra) {
  std::vector<e2e::PageHost::File> all = {
      {R"(.*/dashboard)", fixture("commands.html")},
      {"/commands.js", fixture("commands.js"), "text/javascript"},
      {"/frame", fixture("frame.html")},
      {"/frame.js", fixture("frame.js"), "text/javascript"},
  };
  // Extra pages go after the fixed four, and their files are read once, here, at construction.
  for (const ExtraPage& page : extra) {
    all.push_back({page.path, e2e::PageHost::file_text(page.file), page.type});
  }
  return all;
}

}  // namespace

PageServer::PageServer(std::uint16_t port, const std::vector<ExtraPage>& extra)
    : host_(port, files(extra), "/next") {}

int PageServer::send(nlohmann::json step) {
  // Taking the id and queuing under one lock keeps ids unique and queued in the order they were
  // issued, even with several senders.
  const std::lock_guard lock(mutex_);
  const int id = next_id_++;
  step["id"] = id;
  host_.queue(std::move(step));
  return id;
}

std::optional<nlohmann::json> PageServer::wait_result(int id,
                                                      std::chrono::milliseconds timeout) const {
  // Ids start at 1, so a result with no "id" reads as 0 and matches no step.
  return host_.wait_posted(
      "/result", [id](const nlohmann::json& result) { return result.value("id", 0) == id; },
      timeout);
}

std::optional<nlohmann::json> PageServer::run(nlohmann::json step,
                                              std::chrono::milliseconds timeout) {
  return wait_result(send(std::move(step)), timeout);
}

}  // namespace pexo::e2e_commands
