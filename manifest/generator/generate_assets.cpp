// Build step: writes the asset table of a frontend folder as C++ source.
// Usage: pexo_generate_assets FOLDER OUTPUT.cpp FUNCTION
#include <cstdio>
#include <string>

#include "manifest/generator/asset_files.hpp"
#include "manifest/generator/asset_table_builder.hpp"
#include "manifest/generator/asset_table_source.hpp"
#include "manifest/generator/write_if_changed.hpp"

// Exits with 2 on wrong usage and 1 on any failure, each message prefixed with the tool name, so
// the build stops on either.
int main(int argc, char** argv) {
  using namespace pexo::manifest::generator;
  if (argc != 4) {
    std::fputs("usage: pexo_generate_assets FOLDER OUTPUT.cpp FUNCTION\n", stderr);
    return 2;
  }
  auto files = collect_asset_files(argv[1]);
  if (!files) {
    std::fprintf(stderr, "pexo_generate_assets: %s\n", files.error().c_str());
    return 1;
  }
  // The files are moved in because build_asset_table moves each key into its entry.
  auto table = build_asset_table(std::move(*files));
  if (!table) {
    std::fprintf(stderr, "pexo_generate_assets: %s\n", table.error().c_str());
    return 1;
  }
  // A rerun over an unchanged folder produces the same text, so the output file is not rewritten.
  if (auto written = write_if_changed(argv[2], asset_table_source(*table, argv[3])); !written) {
    std::fprintf(stderr, "pexo_generate_assets: %s\n", written.error().c_str());
    return 1;
  }
  return 0;
}
