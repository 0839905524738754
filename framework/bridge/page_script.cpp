#include "framework/bridge/page_script.hpp"

namespace pexo::fw::bridge {

std::string page_script(const BridgeKey& key) {
  static constexpr std::string_view placeholder = "@PEXO_BRIDGE_KEY@";
  std::string script(page_script_source);
  // The placeholder stands once, inside a string literal; the key is hex
  // digits, which need no escaping there.
  const auto at = script.find(placeholder);
  if (at != std::string::npos) script.replace(at, placeholder.size(), key.text());
  return script;
}

}  // namespace pexo::fw::bridge
