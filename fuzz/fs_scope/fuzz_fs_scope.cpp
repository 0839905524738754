// Checks arbitrary paths against the program's "fs" scope over application
// folders in a private temporary home, where the config folder is reached
// through a link and the data folder holds links that lead outside, back
// inside, nowhere and to themselves, a file used as a folder and the webview's
// own data. In the first line of the input "@D", "@C", "@K" and "@O" stand for
// the data, config and cache folders and a folder outside them all.
//
// What is admitted must be where the system will open it: no link in its
// existing part, inside an application folder both as written and as resolved,
// and outside the webview's data. A plain new name below the data folder must
// be admitted. Normalising is idempotent and leaves no "." or ".." behind.
//
// Further lines are patterns over the same folders ("!" first: a deny
// pattern). Whatever they are, they compile or fail with a reason; a path they
// admit is admitted without the denies too, and denying every allowed pattern
// admits nothing.
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "framework/acl/permission_authority.hpp"
#include "framework/plugins/fs_scope.hpp"
#include "framework/plugins/path_resolution.hpp"
#include "framework/plugins/path_scope.hpp"
#include "manifest/permissions/permission_tables.hpp"

namespace {

namespace fs = std::filesystem;
namespace plugins = pexo::fw::plugins;
namespace acl = pexo::fw::acl;

[[noreturn]] void fail(const char* what, std::string_view path) {
  std::fprintf(stderr, "fuzz_fs_scope: %s: \"%.*s\"\n", what, static_cast<int>(path.size()),
               path.data());
  std::abort();
}

// The webview's data below the local data folder: files, and folders whose
// contents are denied (ASCII letters in either case, as the scope compares).
constexpr std::string_view denied_files[] = {"cookies", "hsts-storage.sqlite"};
constexpr std::string_view denied_folders[] = {"cachestorage", "serviceworkers", "webkitcache",
                                               "databases",    "localstorage",   "mediakeys",
                                               "storage"};

bool same_letters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Whether `path` is `folder` or below it.
bool within(std::string_view path, std::string_view folder) {
  return path == folder ||
         (path.starts_with(folder) && path.size() > folder.size() && path[folder.size()] == '/');
}

bool in_webview_data(std::string_view path, std::string_view local_data) {
  if (!within(path, local_data) || path.size() == local_data.size()) return false;
  const std::string_view rest = path.substr(local_data.size() + 1);
  const std::string_view first = rest.substr(0, rest.find('/'));
  for (const auto name : denied_files) {
    if (same_letters(rest, name)) return true;
  }
  for (const auto name : denied_folders) {
    if (first.size() < rest.size() && same_letters(first, name)) return true;
  }
  return false;
}

struct Home {
  fs::path root;
  pexo::fw::AppPaths paths;
  std::vector<std::string> written;   // the folders as the paths name them
  std::vector<std::string> resolved;  // and as the system resolves them
  std::string outside;
  std::optional<plugins::FsScope> scope;
  plugins::FolderVariables variables;
};

Home* home = nullptr;

void remove_home() {
  std::error_code error;
  fs::remove_all(home->root, error);
}

void make_home() {
  home = new Home;
  std::string name = (fs::temp_directory_path() / "pexo-fuzz-fs-scope-XXXXXX").string();
  if (::mkdtemp(name.data()) == nullptr) std::abort();
  // The temporary folder itself may be reached through a link.
  home->root = fs::canonical(name);
  std::atexit(remove_home);
  const fs::path& root = home->root;
  fs::create_directories(root / "config-real" / "app");
  fs::create_directories(root / "home" / ".local" / "share" / "app" / "logs");
  fs::create_directories(root / "home" / ".cache" / "app");
  fs::create_directories(root / "outside" / "sub");
  fs::create_symlink(root / "config-real", root / "home" / ".config");
  auto& paths = home->paths;
  paths.config = root / "home" / ".config" / "app";
  paths.data = root / "home" / ".local" / "share" / "app";
  paths.local_data = paths.data;
  paths.cache = root / "home" / ".cache" / "app";
  paths.log = paths.data / "logs";
  const fs::path& data = paths.data;
  fs::create_directories(data / "notes");
  fs::create_directories(data / "localstorage");
  std::ofstream(data / "file") << "x";
  std::ofstream(data / "cookies") << "x";
  std::ofstream(root / "outside" / "secret.txt") << "x";
  fs::create_symlink(root / "outside", data / "out");
  fs::create_symlink(root / "outside" / "sub", data / "down");
  fs::create_symlink(data / "notes", data / "in");
  fs::create_symlink(root / "outside" / "secret.txt", data / "s.txt");
  fs::create_symlink(data / "missing", data / "dangling");
  fs::create_symlink("loop", data / "loop");
  fs::create_symlink("..", data / "up");
  fs::create_symlink(data / "localstorage", data / "ls");
  fs::create_symlink(data / "cookies", data / "c");
  for (const fs::path* folder :
       {&paths.config, &paths.data, &paths.local_data, &paths.cache, &paths.log}) {
    home->written.push_back(folder->string());
    home->resolved.push_back(fs::canonical(*folder).string());
  }
  home->outside = (root / "outside").string();

  acl::PermissionAuthority authority;
  pexo::manifest::fill_permission_authority(authority);
  auto scope = plugins::FsScope::create(acl::scope_lists_for(authority.global_scopes, "fs"), paths);
  if (!scope) fail("the program's fs scope does not convert", scope.error().message);
  home->scope.emplace(std::move(*scope));
  home->variables = plugins::app_folder_variables(paths, false);
}

std::string substituted(std::string_view line) {
  std::string path;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '@' && i + 1 < line.size()) {
      const char which = line[i + 1];
      const std::string* folder = which == 'D'   ? &home->written[1]
                                  : which == 'C' ? &home->written[0]
                                  : which == 'K' ? &home->written[3]
                                  : which == 'O' ? &home->outside
                                                 : nullptr;
      if (folder != nullptr) {
        path += *folder;
        ++i;
        continue;
      }
    }
    path += line[i];
  }
  return path;
}

bool any_within(std::string_view path, const std::vector<std::string>& folders) {
  for (const auto& folder : folders) {
    if (within(path, folder)) return true;
  }
  return false;
}

void check_normal(std::string_view path) {
  const auto normal = plugins::normal_absolute(path);
  if (!normal) {
    if (path.starts_with('/') && path.find('\0') == std::string_view::npos)
      fail("an absolute path did not normalise", path);
    return;
  }
  if (!normal->starts_with('/') || (normal->size() > 1 && normal->ends_with('/')) ||
      normal->find("//") != std::string::npos) {
    fail("a normal path keeps empty components", *normal);
  }
  for (const auto& component : plugins::path_components(*normal)) {
    if (component == "." || component == "..") fail("a normal path keeps dots", *normal);
  }
  if (plugins::normal_absolute(*normal) != normal) fail("normalising twice changed", path);
}

// No link in the part of `path` that exists.
void check_no_link(std::string_view path) {
  std::string prefix;
  for (const auto& component : plugins::path_components(path)) {
    prefix += "/" + component;
    struct stat info {};
    if (::lstat(prefix.c_str(), &info) != 0) return;
    if (S_ISLNK(info.st_mode)) fail("an admitted path leads through a link", path);
  }
}

void check_program_scope(std::string_view path) {
  const auto checked = home->scope->check(path);
  if (!checked) {
    if (checked.error().message.empty()) fail("a refusal without a reason", path);
    return;
  }
  const std::string& resolved = *checked;
  const auto normal = plugins::normal_absolute(path);
  if (!normal) fail("an admitted path does not normalise", path);
  if (!any_within(*normal, home->written)) fail("admitted outside the folders as written", path);
  if (!any_within(resolved, home->resolved)) fail("admitted outside the folders as resolved", path);
  if (in_webview_data(*normal, home->written[2]) || in_webview_data(resolved, home->resolved[2]))
    fail("the webview's data was admitted", path);
  check_no_link(resolved);
}

// A path of plain new names below the data folder is always admitted.
void check_plain_name(std::string_view line) {
  std::string names;
  for (const char c : line) {
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) names += c;
  }
  if (names.empty()) return;
  names.resize(std::min<std::size_t>(names.size(), 64));  // far below the longest name
  // "new" first: no entry of the folder and none of the webview's is named so.
  names.insert(0, "new");
  const std::string path = home->written[1] + "/" + names + "/" + names;
  const auto checked = home->scope->check(path);
  if (!checked) fail("a plain new name below the data folder was refused", path);
  if (*checked != home->resolved[1] + "/" + names + "/" + names)
    fail("a plain new name resolved elsewhere", *checked);
}

void check_patterns(std::string_view path, const std::vector<std::string_view>& lines) {
  acl::ScopeLists lists;
  acl::ScopeLists allow_only;
  acl::ScopeLists all_denied;
  for (const auto line : lines) {
    const bool deny = line.starts_with('!');
    auto value = acl::ScopeValue::entry("path", std::string(deny ? line.substr(1) : line));
    (deny ? lists.deny : lists.allow).push_back(value);
    if (!deny) {
      allow_only.allow.push_back(value);
      all_denied.allow.push_back(value);
      all_denied.deny.push_back(value);
    }
  }
  const auto scope = plugins::PathScope::create(lists, home->variables);
  if (!scope) {
    if (scope.error().message.empty()) fail("a pattern refused without a reason", path);
    return;
  }
  const auto without_denies = plugins::PathScope::create(allow_only, home->variables);
  const auto denied = plugins::PathScope::create(all_denied, home->variables);
  if (!without_denies || !denied)
    fail("patterns that compiled together did not compile apart", path);
  const auto normal = plugins::normal_absolute(path);
  if (!normal) return;
  if (scope->admits(*normal) && !without_denies->admits(*normal))
    fail("a deny pattern admitted a path", *normal);
  if (denied->admits(*normal)) fail("a path was admitted against its own deny", *normal);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (home == nullptr) make_home();
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> lines;
  for (std::size_t start = 0; start <= input.size();) {
    const std::size_t end = std::min(input.find('\n', start), input.size());
    lines.push_back(input.substr(start, end - start));
    start = end + 1;
  }
  const std::string path = substituted(lines[0]);
  check_normal(path);
  check_program_scope(path);
  check_plain_name(lines[0]);
  if (lines.size() > 1) check_patterns(path, {lines.begin() + 1, lines.end()});
  return 0;
}
