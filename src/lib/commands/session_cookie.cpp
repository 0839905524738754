/*
 * Builds the one-line script that stores the session cookie and then moves to the dashboard.
 * clean_session_token trims the token first, and session_cookie_script refuses any token that
 * still holds a line break. Both the token and the base URL are then written through
 * append_js_string_content, which decodes the UTF-8 one step at a time and escapes whatever could
 * end a JavaScript string literal.
 */
#include "src/lib/commands/session_cookie.hpp"

#include "src/lib/commands/utf8_decode.hpp"

namespace pexo::commands {

namespace {

// Appends `text` as the content of a double-quoted JavaScript string literal
// that evaluates to the same text (ill-formed UTF-8 becomes U+FFFD).
void append_js_string_content(std::string& out, std::string_view text) {
  static constexpr char hex[] = "0123456789ABCDEF";
  const auto unicode_escape = [&](char32_t c) {
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) {
      out.push_back(hex[(c >> static_cast<unsigned>(shift)) & 0xFU]);
    }
  };
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Step step = decode_utf8_step(text, i);
    const char32_t c = step.code_point;
    // An ill-formed step appends U+FFFD and skips step.length bytes, so a stray byte never reaches
    // the script raw.
    if (!step.valid) {
      append_utf8(out, c);
    } else if (c == '\\') {
      out += "\\\\";
    } else if (c == '"') {
      out += "\\\"";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c < 0x20 || c == 0x7F || c == 0x2028 || c == 0x2029 || c == '<') {
      // "<" too: "</script>" and "<!--" stay inert should the script ever
      // travel inside an HTML document.
      unicode_escape(c);
    } else {
      // Code points that need no escape are copied as their original bytes.
      out.append(text.substr(i, step.length));
    }
    i += step.length;
  }
}

}  // namespace

std::string clean_session_token(std::string_view token) {
  // find returns npos when there is no ";", and substr(0, npos) then keeps the whole token.
  token = token.substr(0, token.find(';'));
  std::string cleaned;
  cleaned.reserve(token.size());
  for (const char c : token) {
    if (c != '"') cleaned.push_back(c);
  }
  return cleaned;
}

std::optional<std::string> session_cookie_script(std::string_view token,
                                                 std::string_view base_url) {
  const std::string cleaned = clean_session_token(token);
  // The check runs on the cleaned token, after quotes and everything from the first ";" are gone.
  if (cleaned.find_first_of("\r\n") != std::string::npos) return std::nullopt;
  std::string script = "document.cookie = \"better-auth.session_token=";
  append_js_string_content(script, cleaned);
  script += "; Path=/; SameSite=Lax; Max-Age=2592000\"; window.location.href = \"";
  append_js_string_content(script, base_url);
  script += "/dashboard\";";
  return script;
}

}  // namespace pexo::commands
