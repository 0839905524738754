// The page commands of the shell, opener, fs and built-in plug-ins: arguments, answers and
// refusals through the headless backend with the program's permission tables.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>

#include "framework/plugins/builtin_plugins.hpp"
#include "framework/plugins/fs_commands.hpp"
#include "framework/plugins/opener_plugin.hpp"
#include "framework/plugins/shell_plugin.hpp"
#include "plugin_harness.hpp"

namespace pexo::plugins_test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// One page command, its JSON arguments and the exact answer expected, whether resolved or
// rejected.
struct CommandCase {
  std::string command;
  json args;
  fw::PageAnswer expected;
};

// The command and its arguments go into each failure message, so a broken case can be found in the
// list.
void run_cases(fw::headless::HeadlessBackend& page, const std::vector<CommandCase>& cases) {
  for (const auto& c : cases) {
    EXPECT_EQ(call(page, c.command, c.args), c.expected) << c.command << " " << c.args;
  }
}

// Records what would have been opened.
struct Opened {
  // Every record is taken under the mutex, so the launcher or revealer may be called from any
  // thread without entries interleaving.
  std::mutex mutex;
  std::vector<std::string> addresses;
  std::vector<std::string> items;

  fw::plugins::UrlLauncher launcher() {
    return [this](std::string_view url) -> std::expected<void, fw::Error> {
      const std::lock_guard lock(mutex);
      if (url == "https://fails.example/") return std::unexpected(fw::Error{"no handler"});
      addresses.emplace_back(url);
      return {};
    };
  }
  // Records every path and always succeeds. Any refusal in the reveal cases therefore comes from
  // the plug-in, not from here.
  fw::plugins::ItemRevealer revealer() {
    return [this](const std::string& path) -> std::expected<void, fw::Error> {
      const std::lock_guard lock(mutex);
      items.push_back(path);
      return {};
    };
  }
};

TEST(ShellCommands, OpenTakesOnlyAddressesOfTheBuiltInPattern) {
  Opened opened;
  std::vector<std::unique_ptr<fw::Plugin>> doubles;
  doubles.push_back(std::make_unique<fw::plugins::ShellPlugin>(opened.launcher()));
  PluginApp app(std::move(doubles));
  // Builds the exact rejection text the shell gives for `path`. The path is quoted as passed in,
  // so the newline case echoes its newline.
  const auto refused = [](std::string_view path) {
    return rejected("the shell does not open \"" + std::string(path) +
                    "\": only mailto:, tel:, http:// and https:// addresses are opened");
  };
  app.run([&](fw::headless::HeadlessBackend& page) {
    run_cases(
        page,
        {
            {"plugin:shell|open", {{"path", "https://example.com/a?b=c#d"}}, resolved(nullptr)},
            {"plugin:shell|open", {{"path", "http://localhost:3000/x"}}, resolved(nullptr)},
            {"plugin:shell|open", {{"path", "mailto:someone@example.com"}}, resolved(nullptr)},
            {"plugin:shell|open", {{"path", "tel:+821012345678"}}, refused("tel:+821012345678")},
            {"plugin:shell|open", {{"path", "tel:010-1234"}}, resolved(nullptr)},
            {"plugin:shell|open", {{"path", "https://"}}, refused("https://")},
            {"plugin:shell|open", {{"path", "https://a"}}, refused("https://a")},
            {"plugin:shell|open", {{"path", "https://-x.example"}}, refused("https://-x.example")},
            {"plugin:shell|open",
             {{"path", "ftp://example.com/f"}},
             refused("ftp://example.com/f")},
            {"plugin:shell|open", {{"path", "file:///etc/passwd"}}, refused("file:///etc/passwd")},
            {"plugin:shell|open", {{"path", "/usr/bin/xterm"}}, refused("/usr/bin/xterm")},
            {"plugin:shell|open",
             {{"path", "HTTPS://example.com"}},
             refused("HTTPS://example.com")},
            {"plugin:shell|open",
             {{"path", "https://a.example\n--x"}},
             refused("https://a.example\n--x")},
            {"plugin:shell|open",
             {{"path", "https://example.com"}, {"with", "firefox"}},
             rejected("invalid args `with` for command `open`: the shell opens addresses with the "
                      "system's default handler only; no program may be named")},
            {"plugin:shell|open", json::object(),
             rejected(
                 "invalid args `path` for command `open`: command open missing required key path")},
            {"plugin:shell|open",
             {{"path", "https://fails.example/"}},
             rejected("cannot open https://fails.example/: no handler")},
            {"plugin:shell|execute",
             {{"program", "sh"}},
             rejected("Command plugin:shell|execute not allowed by ACL")},
        });
  });
  // Only the four accepted addresses reached the launcher, in call order. Refused ones never
  // called it, and the failing address returned before being recorded.
  EXPECT_EQ(opened.addresses,
            (std::vector<std::string>{"https://example.com/a?b=c#d", "http://localhost:3000/x",
                                      "mailto:someone@example.com", "tel:010-1234"}));
}

TEST(OpenerCommands, OpenUrlStaysWithinTheOpenersScope) {
  Opened opened;
  TempFolder folder;
  std::ofstream(folder.path() / "shown.txt") << "x";
  std::vector<std::unique_ptr<fw::Plugin>> doubles;
  doubles.push_back(
      std::make_unique<fw::plugins::OpenerPlugin>(opened.launcher(), opened.revealer()));
  PluginApp app(std::move(doubles));
  const auto forbidden = [](std::string_view url) {
    return rejected("forbidden address: " + std::string(url) +
                    " (not allowed by the opener's scope)");
  };
  // An existing absolute path, so reveal_item_in_dir can succeed.
  const std::string shown = (folder.path() / "shown.txt").string();
  app.run([&](fw::headless::HeadlessBackend& page) {
    run_cases(
        page,
        {
            {"plugin:opener|open_url",
             {{"url", "mailto:a@example.com?subject=x"}},
             resolved(nullptr)},
            {"plugin:opener|open_url",
             {{"url", "https://example.com/path/x?q=1&r=2"}},
             resolved(nullptr)},
            {"plugin:opener|open_url", {{"url", "tel:+82-2-123"}}, resolved(nullptr)},
            {"plugin:opener|open_url", {{"url", "http://x"}}, resolved(nullptr)},
            {"plugin:opener|open_url",
             {{"url", "ftp://example.com/file"}},
             forbidden("ftp://example.com/file")},
            {"plugin:opener|open_url",
             {{"url", "file:///etc/passwd"}},
             forbidden("file:///etc/passwd")},
            {"plugin:opener|open_url",
             {{"url", "javascript:alert(1)"}},
             forbidden("javascript:alert(1)")},
            {"plugin:opener|open_url",
             {{"url", "HTTPS://example.com/"}},
             forbidden("HTTPS://example.com/")},
            {"plugin:opener|open_url",
             {{"url", " https://example.com/"}},
             forbidden(" https://example.com/")},
            {"plugin:opener|open_url",
             {{"url", "https://example.com"}, {"with", "firefox"}},
             rejected(
                 "invalid args `with` for command `open_url`: addresses open with the system's "
                 "default handler; no program may be named")},
            {"plugin:opener|open_url",
             {{"url", 7}},
             rejected(
                 "invalid args `url` for command `open_url`: invalid type: integer `7`, expected "
                 "a string")},
            {"plugin:opener|reveal_item_in_dir", {{"path", shown}}, resolved(nullptr)},
            {"plugin:opener|reveal_item_in_dir",
             {{"path", "relative.txt"}},
             rejected("the path must be absolute: \"relative.txt\"")},
            {"plugin:opener|reveal_item_in_dir",
             {{"path", folder.path().string() + "/missing"}},
             rejected("cannot show " + folder.path().string() +
                      "/missing: No such file or directory")},
            {"plugin:opener|open_path",
             {{"path", shown}},
             rejected("Command plugin:opener|open_path not allowed by ACL")},
        });
  });
  // Only the accepted URLs, in call order. Every refused one stopped before the launcher.
  EXPECT_EQ(opened.addresses, (std::vector<std::string>{"mailto:a@example.com?subject=x",
                                                        "https://example.com/path/x?q=1&r=2",
                                                        "tel:+82-2-123", "http://x"}));
  // The revealer saw only the one successful reveal.
  EXPECT_EQ(opened.items, std::vector<std::string>{shown});
}

// Commands that no plug-in serves are answered "Command <name> not found". Commands that are
// served but not permitted are refused by the ACL instead. The app queries answer from the test
// application's settings.
TEST(BuiltinCommands, AppQueriesWindowAndWebviewTogglesAndTheUnservedRest) {
  PluginApp app;
  app.run([&](fw::headless::HeadlessBackend& page) {
    run_cases(
        page,
        {
            {"plugin:app|name", {}, resolved("Plugins Test")},
            {"plugin:app|identifier", {}, resolved(identifier)},
            {"plugin:app|version", {}, resolved("2.3.4")},
            {"plugin:app|toolkit_version", {}, resolved(fw::plugins::framework_version)},
            {"plugin:app|bundle_type", {}, rejected("Command bundle_type not found")},
            {"plugin:window|title", {}, rejected("Command title not found")},
            {"plugin:window|set_title",
             {{"value", "x"}},
             rejected("Command plugin:window|set_title not allowed by ACL")},
            {"plugin:window|start_dragging",
             {},
             rejected("Command plugin:window|start_dragging not allowed by ACL")},
            {"plugin:event|listen", {}, rejected("Command listen not found")},
            {"plugin:path|resolve_directory", {}, rejected("Command resolve_directory not found")},
            {"plugin:tray|new", {}, rejected("Command new not found")},
            {"plugin:menu|new", {}, rejected("Command new not found")},
            {"plugin:image|new", {}, rejected("Command new not found")},
            {"plugin:resources|close", {}, rejected("Command close not found")},
            {"plugin:webview|get_all_webviews", {}, rejected("Command get_all_webviews not found")},
        });
    // Each toggle call flips the headless window's flag, so two calls restore the start state.
    EXPECT_FALSE(page.window("main")->maximized);
    EXPECT_EQ(call(page, "plugin:window|internal_toggle_maximize"), resolved(nullptr));
    EXPECT_TRUE(page.window("main")->maximized);
    EXPECT_EQ(call(page, "plugin:window|internal_toggle_maximize"), resolved(nullptr));
    EXPECT_FALSE(page.window("main")->maximized);
    EXPECT_EQ(call(page, "plugin:webview|internal_toggle_devtools"), resolved(nullptr));
    EXPECT_TRUE(page.window("main")->devtools_open);
    EXPECT_EQ(call(page, "plugin:webview|internal_toggle_devtools"), resolved(nullptr));
    EXPECT_FALSE(page.window("main")->devtools_open);
  });
}

// index_of gives the first script containing the text, or -1. A missing script therefore fails the
// ordering check, because the bridge is required at index 0.
TEST(BuiltinCommands, ThePageScriptsComeInThePlugInsOrderAfterTheBridge) {
  PluginApp app;
  app.run([&](fw::headless::HeadlessBackend& page) {
    const auto scripts = page.page_scripts();
    const auto index_of = [&](std::string_view needle) {
      for (std::size_t i = 0; i < scripts.size(); ++i) {
        if (scripts[i].find(needle) != std::string::npos) return static_cast<int>(i);
      }
      return -1;
    };
    const int bridge = index_of("defineProperty(window, '__PEXO__'");
    const int shell = index_of("'plugin:shell|open'");
    const int dialog = index_of("'plugin:dialog|message'");
    const int opener = index_of("'plugin:opener|open_url'");
    const int drag = index_of("data-pexo-drag-region");
    EXPECT_EQ(bridge, 0);
    EXPECT_TRUE(bridge < shell && shell < dialog && dialog < opener && opener < drag)
        << bridge << shell << dialog << opener << drag;
  });
}

class FsCommandsTest : public ::testing::Test {
 protected:
  TempFolder home;
  // Points the XDG folders at the temporary home. The `data` and `config` paths below are the
  // folders the app derives there.
  XdgHome xdg{home.path()};
  fs::path data = home.path() / "data" / std::string(identifier);
  fs::path config = home.path() / "config" / std::string(identifier);
  fs::path outside = home.path() / "outside";
};

TEST_F(FsCommandsTest, ReadsAndFoldersInsideTheScopeAndRefusalsOutside) {
  fs::create_directories(data / "notes" / "sub");
  fs::create_directories(data / "localstorage");
  fs::create_directories(outside);
  // "\r\n", an empty line and non-ASCII text test that reads return the bytes unchanged.
  std::ofstream(data / "notes" / "a.txt") << "첫 줄\r\nsecond\n\nlast";
  std::ofstream(data / "notes" / "bin") << std::string("\x00\xff\x10", 3);
  // 0xFF is not valid UTF-8. read_text_file replaces it with EF BF BD, the UTF-8 form of U+FFFD.
  std::ofstream(data / "notes" / "bad.txt") << "ok\xff";
  std::ofstream(data / "localstorage" / "x") << "x";
  std::ofstream(outside / "secret") << "secret";
  // A link inside the scope that leads to a file outside it.
  fs::create_symlink(outside / "secret", data / "notes" / "link");
  // A FIFO is neither a regular file nor a folder. Opening one for reading would block until a
  // writer appears.
  ASSERT_EQ(::mkfifo((data / "notes" / "fifo").c_str(), 0600), 0);
  const std::string d = data.string();
  const auto forbidden = [](const std::string& path) {
    return rejected("forbidden path: " + path);
  };

  PluginApp app;
  app.run([&](fw::headless::HeadlessBackend& page) {
    run_cases(
        page,
        {
            {"plugin:fs|read_text_file",
             {{"path", d + "/notes/a.txt"}},
             resolved("첫 줄\r\nsecond\n\nlast")},
            {"plugin:fs|read_text_file",
             {{"path", "notes/a.txt"}, {"baseDir", "AppData"}},
             resolved("첫 줄\r\nsecond\n\nlast")},
            {"plugin:fs|read_text_file",
             {{"path", d + "/notes/bad.txt"}},
             resolved("ok\xEF\xBF\xBD")},
            {"plugin:fs|read_file", {{"path", d + "/notes/bin"}}, resolved("AP8Q")},
            {"plugin:fs|exists", {{"path", d + "/notes/a.txt"}}, resolved(true)},
            {"plugin:fs|exists", {{"path", d + "/notes/none"}}, resolved(false)},
            {"plugin:fs|exists", {{"path", d + "/none/deeper"}}, resolved(false)},
            {"plugin:fs|read_dir",
             {{"path", d + "/notes"}},
             resolved(json::array({
                 {{"name", "a.txt"},
                  {"isDirectory", false},
                  {"isFile", true},
                  {"isSymlink", false}},
                 {{"name", "bad.txt"},
                  {"isDirectory", false},
                  {"isFile", true},
                  {"isSymlink", false}},
                 {{"name", "bin"}, {"isDirectory", false}, {"isFile", true}, {"isSymlink", false}},
                 {{"name", "fifo"},
                  {"isDirectory", false},
                  {"isFile", false},
                  {"isSymlink", false}},
                 {{"name", "link"}, {"isDirectory", false}, {"isFile", false}, {"isSymlink", true}},
                 {{"name", "sub"}, {"isDirectory", true}, {"isFile", false}, {"isSymlink", false}},
             }))},
            {"plugin:fs|mkdir", {{"path", d + "/made"}}, resolved(nullptr)},
            {"plugin:fs|mkdir",
             {{"path", d + "/made"}},
             rejected("cannot create " + d + "/made: File exists")},
            {"plugin:fs|mkdir",
             {{"path", d + "/deep/er/est"}},
             rejected("cannot create " + d + "/deep/er/est: No such file or directory")},
            {"plugin:fs|mkdir",
             {{"path", d + "/deep/er/est"}, {"recursive", true}},
             resolved(nullptr)},
            {"plugin:fs|mkdir",
             {{"path", d + "/deep/er/est"}, {"recursive", true}},
             resolved(nullptr)},
            {"plugin:fs|mkdir",
             {{"path", config.string()}, {"recursive", true}},
             resolved(nullptr)},
            // Outside the scope, through a link, up with "..", or in the webview's data.
            {"plugin:fs|read_text_file",
             {{"path", (outside / "secret").string()}},
             forbidden((outside / "secret").string())},
            {"plugin:fs|read_text_file",
             {{"path", d + "/notes/link"}},
             forbidden(d + "/notes/link")},
            {"plugin:fs|read_text_file",
             {{"path", d + "/../../outside/secret"}},
             forbidden(d + "/../../outside/secret")},
            {"plugin:fs|read_text_file",
             {{"path", "../../outside/secret"}, {"baseDir", "AppData"}},
             forbidden(d + "/../../outside/secret")},
            {"plugin:fs|read_file",
             {{"path", d + "/localstorage/x"}},
             forbidden(d + "/localstorage/x")},
            {"plugin:fs|exists",
             {{"path", (outside / "secret").string()}},
             forbidden((outside / "secret").string())},
            {"plugin:fs|mkdir",
             {{"path", (outside / "new").string()}},
             forbidden((outside / "new").string())},
            {"plugin:fs|read_dir",
             {{"path", home.path().string()}},
             forbidden(home.path().string())},
            // Files that are no regular files do not hold the worker up.
            {"plugin:fs|read_file",
             {{"path", d + "/notes/fifo"}},
             rejected("not a regular file: " + d + "/notes/fifo")},
            {"plugin:fs|read_text_file",
             {{"path", d + "/notes"}},
             rejected("not a regular file: " + d + "/notes")},
            {"plugin:fs|read_file",
             {{"path", d + "/notes/missing"}},
             rejected("cannot open " + d + "/notes/missing: No such file or directory")},
            // Arguments.
            {"plugin:fs|read_file",
             {{"path", "notes/a.txt"}},
             rejected("the path must be absolute: \"notes/a.txt\"")},
            {"plugin:fs|read_file",
             {{"path", "x"}, {"baseDir", "Home"}},
             rejected("invalid args `baseDir` for command `read_file`: unknown variant \"Home\", "
                      "expected one of AppConfig, AppData, AppLocalData, AppCache, AppLog")},
            {"plugin:fs|read_file",
             {{"path", "/x"}, {"baseDir", "AppData"}},
             rejected("invalid args `path` for command `read_file`: must be relative with "
                      "\"baseDir\"")},
            {"plugin:fs|read_file", json::object(),
             rejected("invalid args `path` for command `read_file`: command read_file missing "
                      "required key path")},
            {"plugin:fs|write_file",
             {{"path", d + "/x"}},
             rejected("Command plugin:fs|write_file not allowed by ACL")},
        });
    // The successful mkdir calls really created their folders, and the refused one outside created
    // nothing.
    EXPECT_TRUE(fs::is_directory(data / "made"));
    EXPECT_TRUE(fs::is_directory(data / "deep" / "er" / "est"));
    EXPECT_FALSE(fs::exists(outside / "new"));
  });
}

// read_text_file_lines answers an unsigned id. Each next call returns one line without its "\r\n"
// or "\n". After the last line it returns null, and from then on the id is unknown because the
// reader has been released.
TEST_F(FsCommandsTest, LinesComeOneByOneUntilNull) {
  fs::create_directories(data);
  std::ofstream(data / "lines.txt") << "첫 줄\r\nsecond\n\nlast";
  std::ofstream(data / "empty.txt");
  PluginApp app;
  app.run([&](fw::headless::HeadlessBackend& page) {
    for (const auto& [file, lines] : std::vector<std::pair<std::string, std::vector<std::string>>>{
             {"lines.txt", {"첫 줄", "second", "", "last"}}, {"empty.txt", {}}}) {
      const auto opened =
          call(page, "plugin:fs|read_text_file_lines", {{"path", (data / file).string()}});
      ASSERT_TRUE(opened && opened->kind == fw::PageAnswer::Kind::resolve) << file;
      const json rid = json::parse(opened->text);
      ASSERT_TRUE(rid.is_number_unsigned()) << opened->text;
      for (const auto& line : lines) {
        EXPECT_EQ(call(page, "plugin:fs|read_text_file_lines_next", {{"rid", rid}}),
                  resolved(line));
      }
      EXPECT_EQ(call(page, "plugin:fs|read_text_file_lines_next", {{"rid", rid}}),
                resolved(nullptr));
      // At the end the reader is gone.
      EXPECT_EQ(call(page, "plugin:fs|read_text_file_lines_next", {{"rid", rid}}),
                rejected("no open file for reading lines has the id " + rid.dump()));
    }
    // A negative id is refused as an argument error before any reader is looked up.
    EXPECT_EQ(call(page, "plugin:fs|read_text_file_lines_next", {{"rid", -1}}),
              rejected("invalid args `rid` for command `read_text_file_lines_next`: invalid "
                       "type: integer `-1`, expected an unsigned integer"));
  });
}

TEST_F(FsCommandsTest, AFileLargerThanTheLimitIsRefusedWithoutBeingReadWhole) {
  fs::create_directories(data);
  for (const auto& [name, size] : std::vector<std::pair<std::string, std::size_t>>{
           {"at-limit", fw::plugins::fs::read_limit}, {"over", fw::plugins::fs::read_limit + 1}}) {
    // ftruncate gives each file its exact size without writing the data, so a large file costs
    // almost nothing to make.
    const int fd = ::open((data / name).c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
    ::close(fd);
  }
  // Exactly the limit is read (without the page's JSON, which would only slow this down).
  const auto whole = fw::plugins::fs::read_file((data / "at-limit").string());
  ASSERT_TRUE(whole) << whole.error().message;
  EXPECT_EQ(whole->size(), fw::plugins::fs::read_limit);
  PluginApp app;
  app.run([&](fw::headless::HeadlessBackend& page) {
    // One byte over the limit is refused before reading. The expected message spells the limit as
    // 52428800, so it must equal read_limit.
    EXPECT_EQ(call(page, "plugin:fs|read_file", {{"path", (data / "over").string()}}),
              rejected("the file is larger than 52428800 bytes: " + (data / "over").string()));
  });
}

}  // namespace
}  // namespace pexo::plugins_test
