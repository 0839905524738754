// Menu labels with "&" marking the mnemonic letter ("Cu&t"), and their forms for toolkits.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace pexo::fw::menu {

struct MnemonicLabel {
  std::string text;  // what is shown, without the marks
  // The byte offset in `text` of the character the first "&" marked.
  std::optional<std::size_t> mnemonic;

  friend bool operator==(const MnemonicLabel&, const MnemonicLabel&) = default;
};

// "&&" is a literal "&"; "&" before a character marks it (the first such
// mark counts, later ones are dropped); a lone "&" at the end stays as it is.
// `label` must be valid UTF-8: the mark covers one whole character.
[[nodiscard]] MnemonicLabel parse_mnemonic_label(std::string_view label);

// The form for toolkits that mark the mnemonic with "_" and write a literal
// "_" as "__" (GTK): "Cu&t" gives "Cu_t", "a_b" gives "a__b".
[[nodiscard]] std::string underscore_form(const MnemonicLabel& label);

}  // namespace pexo::fw::menu
