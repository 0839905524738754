/*
 * Turns about metadata into the title and text lines of an about box, with no line for an absent
 * field.
 */
#include "framework/menu/about_metadata.hpp"

namespace pexo::fw::menu {

std::string about_title(const AboutMetadata& about) {
  return about.name ? "About " + *about.name : std::string("About");
}

std::vector<std::string> about_lines(const AboutMetadata& about) {
  std::vector<std::string> lines;
  // Writes "Caption: value" only when the optional holds a value.
  const auto add = [&lines](const char* caption, const std::optional<std::string>& value) {
    if (value) lines.push_back(std::string(caption) + ": " + *value);
  };
  add("Name", about.name);
  add("Version", about.version);
  add("Short version", about.short_version);
  if (!about.authors.empty()) {
    std::string authors;
    for (const auto& author : about.authors) {
      // A comma comes before every author but the first: {"A", "B"} gives "Authors: A, B".
      if (!authors.empty()) authors += ", ";
      authors += author;
    }
    lines.push_back("Authors: " + authors);
  }
  add("Comments", about.comments);
  add("Copyright", about.copyright);
  add("License", about.license);
  if (about.website) {
    // The label shows only beside a website; a label on its own gives no line.
    lines.push_back("Website: " + *about.website +
                    (about.website_label ? " (" + *about.website_label + ")" : std::string()));
  }
  add("Credits", about.credits);
  return lines;
}

}  // namespace pexo::fw::menu
