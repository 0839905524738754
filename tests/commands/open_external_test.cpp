/*
 * Tests open_external and write_diagnostic_line. open_external hands a URL to an opener and
 * reports the request and its outcome through a line sink; write_diagnostic_line writes one line
 * to standard error. The opener and the sink are lambdas here, so no real program is started.
 */
#include "src/lib/commands/open_external.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <vector>

#include "tests/commands/test_folder.hpp"

namespace pexo::commands {
namespace {

TEST(OpenExternal, LinesAndAnswer) {
  struct Case {
    std::string_view url;
    std::expected<void, std::string> opened;
    std::vector<std::string> lines;
  };
  // The URL is passed on unchanged, spaces included, and even when it is empty. Success answers
  // JSON null, while a failure returns the opener's error text, which also appears in the 'failed'
  // line.
  const std::vector<Case> cases = {
      {"https://example.com/a?b=1",
       {},
       {"[pexo] open_external requested: https://example.com/a?b=1", "[pexo] open_external ok"}},
      {" not a url ",
       std::unexpected(std::string("no handler for \" not a url \"")),
       {"[pexo] open_external requested:  not a url ",
        "[pexo] open_external failed: no handler for \" not a url \""}},
      {"",
       std::unexpected(std::string("empty")),
       {"[pexo] open_external requested: ", "[pexo] open_external failed: empty"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> lines;
    std::vector<std::string> opened;
    const auto result = open_external(
        c.url,
        [&](std::string_view url) {
          opened.emplace_back(url);
          return c.opened;
        },
        [&](std::string_view line) { lines.emplace_back(line); });
    // The opener must be called exactly once for each request.
    EXPECT_EQ(opened, std::vector<std::string>{std::string(c.url)});
    EXPECT_EQ(lines, c.lines);
    if (c.opened) {
      ASSERT_TRUE(result.has_value());
      EXPECT_EQ(*result, nlohmann::json(nullptr));
    } else {
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error(), c.opened.error());
    }
  }
}

TEST(DiagnosticLine, OneLineOnStandardErrorAndNothingWithoutIt) {
  const test_support::TestFolder folder;
  // Runs in a child, so redirecting and then closing descriptor 2 leaves the test process alone.
  const std::string captured = test_support::in_child([&] {
    const int file = ::open(folder.path("stderr").c_str(), O_WRONLY | O_CREAT, 0644);
    ::dup2(file, STDERR_FILENO);
    write_diagnostic_line("[pexo] first");
    // An empty line still gets its newline, which is the second "\n" in the captured file.
    write_diagnostic_line("");
    ::close(STDERR_FILENO);
    // With standard error closed this write fails; the child still reaching return "done" shows
    // the failure is not fatal, and nothing more reaches the file.
    write_diagnostic_line("[pexo] into nothing");
    return std::string("done");
  });
  EXPECT_EQ(captured, "done");
  EXPECT_EQ(folder.read("stderr"), "[pexo] first\n\n");
}

}  // namespace
}  // namespace pexo::commands
