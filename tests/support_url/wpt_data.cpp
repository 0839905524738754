#include "wpt_data.hpp"

#include <cstddef>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace pexo::url::testing {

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
  return nlohmann::json::parse(text.str());
}

}  // namespace pexo::url::testing
