// Expands the program's capability through the permission catalogue for the
// target platform and writes the C++ source that fills the permission authority.
//
//   permission_table_generator --catalogue FILE --capability FILE --platform NAME --output FILE

#include <cstdio>
#include <string>
#include <string_view>

#include "framework/acl/expansion.hpp"
#include "manifest/permissions/capability_reader.hpp"
#include "manifest/permissions/catalogue_reader.hpp"
#include "manifest/permissions/file_update.hpp"
#include "manifest/permissions/table_source_writer.hpp"

namespace {

// Prints the message, prefixed with the tool's name, to stderr and returns exit status 1 for main
// to pass on.
int fail(const std::string& message) {
  std::fprintf(stderr, "permission_table_generator: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string catalogue_path;
  std::string capability_path;
  std::string platform_text;
  std::string output_path;
  // Options are read as name and value pairs from argv[1]. A trailing name without a value is
  // skipped by the loop and caught by the parity check below. A repeated option keeps its last
  // value.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view option = argv[i];
    const char* value = argv[i + 1];
    if (option == "--catalogue") {
      catalogue_path = value;
    } else if (option == "--capability") {
      capability_path = value;
    } else if (option == "--platform") {
      platform_text = value;
    } else if (option == "--output") {
      output_path = value;
    } else {
      return fail("unknown option " + std::string(option));
    }
  }
  // All four options need nonempty values: argc 9 is the full set, while argc 8 means one name has
  // no value.
  if (argc % 2 == 0 || catalogue_path.empty() || capability_path.empty() || platform_text.empty() ||
      output_path.empty()) {
    return fail("usage: --catalogue FILE --capability FILE --platform NAME --output FILE");
  }

  // The platform is checked before any file is read, and each later step runs only if the one
  // before it succeeded.
  const auto platform = pexo::fw::acl::platform_from_name(platform_text);
  if (!platform) return fail("unknown platform " + platform_text);
  const auto catalogue_text = pexo::manifest::read_file(catalogue_path);
  if (!catalogue_text) return fail(catalogue_text.error());
  const auto capability_text = pexo::manifest::read_file(capability_path);
  if (!capability_text) return fail(capability_text.error());

  const auto catalogue = pexo::manifest::read_catalogue(*catalogue_text);
  if (!catalogue) return fail(catalogue.error());
  const auto capability = pexo::manifest::read_capability(*capability_text);
  if (!capability) return fail(capability.error());
  // The same catalogue and platform used for expansion go on to the source writer together with
  // the expanded tables.
  const auto tables = pexo::fw::acl::expand(*capability, *catalogue, *platform);
  if (!tables) return fail(tables.error());

  // Unchanged output is not rewritten, so its timestamp stays as it was.
  const auto written = pexo::manifest::replace_if_changed(
      output_path, pexo::manifest::permission_tables_source(*catalogue, *tables, *platform));
  if (!written) return fail(written.error());
  return 0;
}
