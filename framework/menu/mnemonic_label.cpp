/*
 * Removes the "&" marks from a label and records which character was marked, then rewrites the
 * label in the underscore form.
 */
#include "framework/menu/mnemonic_label.hpp"

namespace pexo::fw::menu {

MnemonicLabel parse_mnemonic_label(std::string_view label) {
  MnemonicLabel parsed;
  parsed.text.reserve(label.size());
  for (std::size_t i = 0; i < label.size(); ++i) {
    // An "&" in the last place is copied as text.
    if (label[i] != '&' || i + 1 == label.size()) {
      parsed.text += label[i];
      continue;
    }
    ++i;  // past the mark
    if (label[i] == '&') {
      parsed.text += '&';
      continue;
    }
    // The offset is the current length of the shown text: "Cu&t" gives text "Cut" with mnemonic 2.
    if (!parsed.mnemonic) parsed.mnemonic = parsed.text.size();
    // Only the first byte of the marked character is copied here; later loop passes copy any
    // further bytes.
    parsed.text += label[i];
  }
  return parsed;
}

std::string underscore_form(const MnemonicLabel& label) {
  std::string out;
  out.reserve(label.text.size() + 2);
  for (std::size_t i = 0; i < label.text.size(); ++i) {
    // A "_" cannot be marked: "___" would read as "_" and a stray mark.
    if (label.text[i] == '_') {
      out += '_';
    } else if (label.mnemonic == i) {
      out += '_';
    }
    out += label.text[i];
  }
  return out;
}

}  // namespace pexo::fw::menu
