/*
 * Escapes text before it is written as a diagnostic line. escape_log_text scans the bytes and lets
 * printable ASCII and well-formed characters that cannot break a line pass in runs. It rewrites
 * everything else. log_diagnostic sends every line through it to write_diagnostic_line.
 */
#include "src/lib/diagnostic_log.hpp"

#include "src/lib/commands/diagnostic_line.hpp"
#include "src/lib/commands/utf8_decode.hpp"

namespace pexo::shell {
namespace {

[[nodiscard]] bool breaks_a_line(char32_t c) noexcept {
  // C0 controls, DEL, the C1 range and the two Unicode line terminators.
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

void append_escape(std::string& out, char32_t c) {
  static constexpr char hex[] = "0123456789abcdef";
  switch (c) {
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\t':
      out += "\\t";
      return;
    default:
      break;
  }
  out += "\\u{";
  bool leading = true;
  for (int shift = 20; shift >= 0; shift -= 4) {
    const char32_t digit = (c >> static_cast<unsigned>(shift)) & 0xFU;
    if (leading && digit == 0 && shift > 0) continue;
    leading = false;
    out.push_back(hex[digit]);
  }
  out.push_back('}');
}

}  // namespace

std::string escape_log_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // plain_from marks where the pending run of unchanged bytes began; the run is flushed only
  // before an escape and once at the end.
  std::size_t plain_from = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // Printable ASCII, the bulk of any path or address, is copied in runs.
    if (byte >= 0x20 && byte < 0x7F) {
      ++i;
      continue;
    }
    const commands::Utf8Step step = commands::decode_utf8_step(text, i);
    if (step.valid && !breaks_a_line(step.code_point)) {
      i += step.length;
      continue;
    }
    // The unchanged bytes before this character go out first, so the output keeps its order.
    out.append(text.substr(plain_from, i - plain_from));
    if (step.valid) {
      append_escape(out, step.code_point);
    } else {
      commands::append_utf8(out, U'\uFFFD');
    }
    i += step.length;
    plain_from = i;
  }
  out.append(text.substr(plain_from));
  return out;
}

void log_diagnostic(std::string_view line) {
  commands::write_diagnostic_line(escape_log_text(line));
}

}  // namespace pexo::shell
