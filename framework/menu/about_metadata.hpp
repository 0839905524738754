// What the about item shows: the product's name and version and further optional fields.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace pexo::fw::menu {

// Every field may be absent; an absent field shows nothing. There is no icon.
struct AboutMetadata {
  std::optional<std::string> name;
  std::optional<std::string> version;
  std::optional<std::string> short_version;
  std::vector<std::string> authors;  // empty: absent
  std::optional<std::string> comments;
  std::optional<std::string> copyright;
  std::optional<std::string> license;
  std::optional<std::string> website;
  std::optional<std::string> website_label;
  std::optional<std::string> credits;

  friend bool operator==(const AboutMetadata&, const AboutMetadata&) = default;
};

// The about box's title: "About " and the name, or "About" without one.
[[nodiscard]] std::string about_title(const AboutMetadata& about);

// The about box's lines, one per present field, in the order of the fields
// above: "Name: …", "Version: …", "Short version: …", "Authors: a, b",
// "Comments: …", "Copyright: …", "License: …", "Website: …" (followed by the
// website label in parentheses when both are present), "Credits: …".
[[nodiscard]] std::vector<std::string> about_lines(const AboutMetadata& about);

}  // namespace pexo::fw::menu
