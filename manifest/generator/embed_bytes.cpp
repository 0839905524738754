// Build step: writes a file's bytes as C++ source, for data linked into the program.
// Usage: pexo_embed_bytes INPUT OUTPUT.cpp FUNCTION
#include <cstdio>

#include "manifest/generator/asset_table_source.hpp"
#include "manifest/generator/file_bytes.hpp"
#include "manifest/generator/write_if_changed.hpp"

int main(int argc, char** argv) {
  using namespace pexo::manifest::generator;
  if (argc != 4) {
    std::fputs("usage: pexo_embed_bytes INPUT OUTPUT.cpp FUNCTION\n", stderr);
    return 2;
  }
  const auto bytes = read_file_bytes(argv[1]);
  if (!bytes) {
    std::fprintf(stderr, "pexo_embed_bytes: %s\n", bytes.error().c_str());
    return 1;
  }
  if (auto written = write_if_changed(argv[2], embedded_bytes_source(*bytes, argv[3])); !written) {
    std::fprintf(stderr, "pexo_embed_bytes: %s\n", written.error().c_str());
    return 1;
  }
  return 0;
}
