/*
 * Renders the built table, or a single file, as C++ source text. asset_table_source emits one byte
 * array per stored stream, then the displacement pairs, then the entry array naming those arrays
 * by index. It ends with a function that wraps hash key, displacements and entries in an AssetMap
 * inside an AssetTable. The text depends only on the input, so write_if_changed can leave an
 * unchanged output alone.
 */
#include "manifest/generator/asset_table_source.hpp"

#include <cinttypes>
#include <cstdio>

#include "manifest/generator/cpp_literals.hpp"

namespace pexo::manifest::generator {
namespace {

constexpr std::string_view banner = "// Generated at build time; edits are lost.\n";

std::string hex64(std::uint64_t value) {
  char text[32];
  // Sixteen zero-padded hex digits and a ULL suffix, so a key 0x1f prints as 0x000000000000001fULL
  // and stays a 64-bit literal.
  std::snprintf(text, sizeof text, "0x%016" PRIx64 "ULL", value);
  return text;
}

}  // namespace

std::string asset_table_source(const BuiltAssetTable& table, std::string_view function_name) {
  std::string out(banner);
  out += "#include <cstdint>\n\n#include \"manifest/asset_table.hpp\"\n\n";
  out += "namespace pexo::manifest {\nnamespace {\n\n";
  out += "constexpr std::uint64_t hash_key = " + hex64(table.hash_key) + ";\n\n";
  for (std::size_t i = 0; i < table.entries.size(); ++i) {
    out += "// " + std::to_string(table.entries[i].stored.size()) + " stored bytes of " +
           string_literal(table.entries[i].key) + "\n";
    out += "constexpr std::uint8_t stored_" + std::to_string(i) + "[] = {\n";
    out += byte_list(table.entries[i].stored) + "\n};\n\n";
  }
  // A zero-length array is not valid C++. With no displacements or no entries the array is left
  // out, and the AssetMap call below gets {} in its place.
  if (!table.displacements.empty()) {
    out += "constexpr Displacement displacements[] = {\n";
    for (const Displacement& d : table.displacements) {
      out += "    {" + std::to_string(d.d1) + "U, " + std::to_string(d.d2) + "U},\n";
    }
    out += "};\n\n";
  }
  if (!table.entries.empty()) {
    out += "constexpr PerfectHashEntry<StoredBytes> entries[] = {\n";
    for (std::size_t i = 0; i < table.entries.size(); ++i) {
      const std::string& key = table.entries[i].key;
      // The literal is paired with its explicit length so that a key holding a NUL byte keeps its
      // full size in the string_view.
      out += "    {std::string_view(" + string_literal(key) + ", " + std::to_string(key.size()) +
             "), stored_" + std::to_string(i) + "},\n";
    }
    out += "};\n\n";
  }
  out += "}  // namespace\n\n";
  out += "AssetTable " + std::string(function_name) + "() {\n";
  out += "  return AssetTable(AssetMap{hash_key, ";
  out += table.displacements.empty() ? "{}" : "displacements";
  out += ", ";
  out += table.entries.empty() ? "{}" : "entries";
  // The program sets no content security policy, so nothing is hashed.
  out += "}, {}, CspHashMap{hash_key, {}, {}});\n}\n\n";
  out += "}  // namespace pexo::manifest\n";
  return out;
}

std::string embedded_bytes_source(std::span<const std::uint8_t> bytes,
                                  std::string_view function_name) {
  std::string out(banner);
  out += "#include <cstdint>\n#include <span>\n\nnamespace pexo::manifest {\n";
  // An empty file gets no array for the same reason, and its function returns an empty span.
  if (bytes.empty()) {
    out += "\nstd::span<const std::uint8_t> " + std::string(function_name) + "() { return {}; }\n";
  } else {
    out += "namespace {\n\nconstexpr std::uint8_t bytes[] = {\n" + byte_list(bytes) +
           "\n};\n\n}  // namespace\n\n";
    out += "std::span<const std::uint8_t> " + std::string(function_name) + "() { return bytes; }\n";
  }
  out += "\n}  // namespace pexo::manifest\n";
  return out;
}

}  // namespace pexo::manifest::generator
