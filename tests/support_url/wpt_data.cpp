#include "wpt_data.hpp"

#include <cstddef>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>

namespace pexo::url::testing {
namespace {

std::optional<unsigned> hex4(std::string_view text, std::size_t at) {
  if (at + 4 > text.size()) {
    return std::nullopt;
  }
  unsigned value = 0;
  for (std::size_t i = at; i < at + 4; ++i) {
    const char c = text[i];
    unsigned digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
    value = value * 16 + digit;
  }
  return value;
}

bool is_high(unsigned u) {
  return u >= 0xD800 && u <= 0xDBFF;
}
bool is_low(unsigned u) {
  return u >= 0xDC00 && u <= 0xDFFF;
}

}  // namespace

std::string replace_lone_surrogates(std::string_view json) {
  std::string out;
  out.reserve(json.size());
  for (std::size_t i = 0; i < json.size();) {
    if (json[i] != '\\' || i + 1 >= json.size()) {
      out.push_back(json[i++]);
      continue;
    }
    if (json[i + 1] != 'u') {
      out.append(json.substr(i, 2));  // any other escape, "\\" included
      i += 2;
      continue;
    }
    const std::optional<unsigned> unit = hex4(json, i + 2);
    if (!unit || (!is_high(*unit) && !is_low(*unit))) {
      out.append(json.substr(i, 6));
      i += 6;
      continue;
    }
    if (is_high(*unit) && json.substr(i + 6, 2) == "\\u") {
      const std::optional<unsigned> next = hex4(json, i + 8);
      if (next && is_low(*next)) {
        out.append(json.substr(i, 12));
        i += 12;
        continue;
      }
    }
    out += "\\uFFFD";
    i += 6;
  }
  return out;
}

std::string component(const Url& url, std::string_view name) {
  if (name == "href") return std::string(url.href());
  if (name == "origin") return url.origin();
  if (name == "protocol") return std::string(url.protocol());
  if (name == "username") return std::string(url.username());
  if (name == "password") return std::string(url.password());
  if (name == "host") return std::string(url.host());
  if (name == "hostname") return std::string(url.hostname());
  if (name == "port") return std::string(url.port());
  if (name == "pathname") return std::string(url.pathname());
  if (name == "search") return std::string(url.search());
  if (name == "hash") return std::string(url.hash());
  throw std::invalid_argument("no URL component " + std::string(name));
}

nlohmann::json load_wpt(std::string_view name) {
  const std::string path = std::string(PEXO_TESTDATA_DIR) + "/wpt/" + std::string(name);
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    throw std::runtime_error("cannot open " + path);
  }
  std::stringstream text;
  text << file.rdbuf();
  return nlohmann::json::parse(replace_lone_surrogates(text.str()));
}

}  // namespace pexo::url::testing
