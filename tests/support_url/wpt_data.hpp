// Loads the Web Platform Tests' URL data files for the table-driven tests.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "url/url.hpp"

namespace pexo::url::testing {

// Parses PEXO_TESTDATA_DIR/wpt/<name>.
[[nodiscard]] nlohmann::json load_wpt(std::string_view name);

// The URL API getters the data files name, in their order.
inline constexpr std::string_view kComponents[] = {"href",     "origin", "protocol", "username",
                                                   "password", "host",   "hostname", "port",
                                                   "pathname", "search", "hash"};

// The getter of that name.
[[nodiscard]] std::string component(const Url& url, std::string_view name);

}  // namespace pexo::url::testing
