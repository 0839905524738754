// Runs every case of the Web Platform Tests' URL Pattern data, the way their
// own harness (urlpatterntests.js) does.
#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>

#include "url/url.hpp"
#include "urlpattern/urlpattern.hpp"

namespace pexo::urlpattern {
namespace {

using nlohmann::json;

// Patterns (their JSON text) whose cases may fail because PCRE2 lacks a
// feature of ECMAScript regular expressions, with the reason.
const std::map<std::string, std::string> kExpectedFailures = {};

constexpr std::array<std::string_view, 8> kComponents = {
    "protocol", "username", "password", "hostname", "port", "pathname", "search", "hash"};

// JSON texts may hold lone surrogate escapes; a USVString argument turns each
// into U+FFFD, so they are replaced before parsing.
std::string replace_lone_surrogates(const std::string& text) {
  auto hex4 = [&text](std::size_t at) -> std::optional<unsigned> {
    if (at + 4 > text.size()) return std::nullopt;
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
  };
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 >= text.size()) {
      out += text[i];
      continue;
    }
    if (text[i + 1] != 'u') {
      out += text.substr(i, 2);
      ++i;
      continue;
    }
    const std::optional<unsigned> unit = hex4(i + 2);
    if (unit && *unit >= 0xD800 && *unit <= 0xDBFF && i + 7 < text.size() && text[i + 6] == '\\' &&
        text[i + 7] == 'u') {
      const std::optional<unsigned> trail = hex4(i + 8);
      if (trail && *trail >= 0xDC00 && *trail <= 0xDFFF) {
        out += text.substr(i, 12);
        i += 11;
        continue;
      }
    }
    if (unit && *unit >= 0xD800 && *unit <= 0xDFFF) {
      out += "\\uFFFD";
    } else {
      out += text.substr(i, 6);
    }
    i += 5;
  }
  return out;
}

Init init_from(const json& object) {
  Init init;
  auto field = [&object](const char* key) -> std::optional<std::string> {
    if (!object.contains(key)) return std::nullopt;
    return object.at(key).get<std::string>();
  };
  init.protocol = field("protocol");
  init.username = field("username");
  init.password = field("password");
  init.hostname = field("hostname");
  init.port = field("port");
  init.pathname = field("pathname");
  init.search = field("search");
  init.hash = field("hash");
  init.base_url = field("baseURL");
  return init;
}

Input input_from(const json& value) {
  if (value.is_string()) return value.get<std::string>();
  return init_from(value);
}

std::string_view pattern_component(const UrlPattern& pattern, std::string_view name) {
  if (name == "protocol") return pattern.protocol();
  if (name == "username") return pattern.username();
  if (name == "password") return pattern.password();
  if (name == "hostname") return pattern.hostname();
  if (name == "port") return pattern.port();
  if (name == "pathname") return pattern.pathname();
  if (name == "search") return pattern.search();
  return pattern.hash();
}

const std::optional<std::string>& init_component(const Init& init, std::string_view name) {
  if (name == "protocol") return init.protocol;
  if (name == "username") return init.username;
  if (name == "password") return init.password;
  if (name == "hostname") return init.hostname;
  if (name == "port") return init.port;
  if (name == "pathname") return init.pathname;
  if (name == "search") return init.search;
  return init.hash;
}

const ComponentResult& result_component(const Result& result, std::string_view name) {
  if (name == "protocol") return result.protocol;
  if (name == "username") return result.username;
  if (name == "password") return result.password;
  if (name == "hostname") return result.hostname;
  if (name == "port") return result.port;
  if (name == "pathname") return result.pathname;
  if (name == "search") return result.search;
  return result.hash;
}

// The URL API getter of a base URL, without the separators the harness strips.
std::string url_component(const url::Url& url, std::string_view name) {
  if (name == "protocol") return std::string(url.scheme());
  if (name == "hostname") return std::string(url.hostname());
  if (name == "port") return std::string(url.port());
  if (name == "pathname") return std::string(url.pathname());
  std::string_view value = name == "search" ? url.search() : url.hash();
  if (!value.empty()) value.remove_prefix(1);
  return std::string(value);
}

bool contains(const json& list, std::string_view name) {
  if (!list.is_array()) return false;
  for (const json& item : list) {
    if (item.get<std::string>() == name) return true;
  }
  return false;
}

// The constructor's arguments after WebIDL overload resolution:
// (input, options) or (input, baseURL, options).
struct PatternArguments {
  Input input = Init{};
  std::optional<std::string> base_url;
  Options options;
};

std::optional<PatternArguments> pattern_arguments(const json& args) {
  PatternArguments out;
  if (args.empty()) return out;
  out.input = input_from(args[0]);
  auto options_from = [](const json& value) -> std::optional<Options> {
    if (!value.is_object()) return std::nullopt;  // a dictionary argument must be an object
    return Options{value.value("ignoreCase", false)};
  };
  if (args.size() == 2) {
    if (args[1].is_string()) {
      out.base_url = args[1].get<std::string>();
    } else {
      std::optional<Options> options = options_from(args[1]);
      if (!options) return std::nullopt;
      out.options = *options;
    }
  } else if (args.size() == 3) {
    out.base_url = args[1].is_string() ? args[1].get<std::string>() : "[object Object]";
    std::optional<Options> options = options_from(args[2]);
    if (!options) return std::nullopt;
    out.options = *options;
  }
  return out;
}

// The expected pattern string of a component the case does not spell out.
std::string derived_component(const json& entry, std::string_view name) {
  static const std::map<std::string_view, std::vector<std::string>> kEarlier = {
      {"protocol", {}},
      {"hostname", {"protocol"}},
      {"port", {"protocol", "hostname"}},
      {"username", {}},
      {"password", {}},
      {"pathname", {"protocol", "hostname", "port"}},
      {"search", {"protocol", "hostname", "port", "pathname"}},
      {"hash", {"protocol", "hostname", "port", "pathname", "search"}},
  };
  const json& pattern = entry["pattern"];
  std::optional<url::Url> base;
  if (!pattern.empty() && pattern[0].is_object() && pattern[0].contains("baseURL")) {
    if (auto parsed = url::Url::parse(pattern[0]["baseURL"].get<std::string>())) base = *parsed;
  } else if (pattern.size() > 1 && pattern[1].is_string()) {
    if (auto parsed = url::Url::parse(pattern[1].get<std::string>())) base = *parsed;
  }
  const std::string key(name);
  if (entry.contains("exactly_empty_components") &&
      contains(entry["exactly_empty_components"], name)) {
    return "";
  }
  if (!pattern.empty() && pattern[0].is_object() && pattern[0].contains(key) &&
      !pattern[0][key].get<std::string>().empty()) {
    return pattern[0][key].get<std::string>();
  }
  if (!pattern.empty() && pattern[0].is_object()) {
    for (const std::string& earlier : kEarlier.at(name)) {
      if (pattern[0].contains(earlier)) return "*";
    }
  }
  if (base && name != "username" && name != "password") return url_component(*base, name);
  return "*";
}

std::map<std::string, std::optional<std::string>> groups_of(const ComponentResult& result) {
  std::map<std::string, std::optional<std::string>> groups;
  for (const auto& [name, value] : result.groups) groups[name] = value;
  return groups;
}

// Empty when the case passes, else what went wrong.
std::string run_case(const json& entry) {
  std::ostringstream failure;
  const std::optional<PatternArguments> args = pattern_arguments(entry["pattern"]);
  std::expected<UrlPattern, Error> pattern =
      args ? UrlPattern::create(args->input, args->base_url, args->options)
           : std::unexpected(Error{"argument conversion"});
  const json expected_obj = entry.value("expected_obj", json::object());
  if (expected_obj.is_string() && expected_obj.get<std::string>() == "error") {
    if (pattern) return "constructed, expected an error";
    return "";
  }
  if (!pattern) return "construction failed: " + pattern.error().message;

  for (std::string_view name : kComponents) {
    const std::string key(name);
    const std::string expected = expected_obj.contains(key) ? expected_obj[key].get<std::string>()
                                                            : derived_component(entry, name);
    if (pattern_component(*pattern, name) != expected) {
      failure << name << " pattern \"" << pattern_component(*pattern, name) << "\", expected \""
              << expected << "\"; ";
    }
  }

  const json& inputs = entry["inputs"];
  const Input input = inputs.empty() ? Input(Init{}) : input_from(inputs[0]);
  std::optional<std::string> base_url;
  if (inputs.size() > 1) base_url = inputs[1].get<std::string>();
  std::expected<bool, Error> tested = pattern->test(input, base_url);
  std::expected<std::optional<Result>, Error> executed = pattern->exec(input, base_url);

  const json expected_match = entry.value("expected_match", json());
  if (expected_match.is_string() && expected_match.get<std::string>() == "error") {
    if (tested || executed) failure << "matched, expected an error; ";
    return failure.str();
  }
  if (!tested || !executed) return failure.str() + "match failed with an error";
  if (*tested != expected_match.is_object()) failure << "test() gave " << *tested << "; ";
  if (!expected_match.is_object()) {
    if (executed->has_value()) failure << "exec() matched; ";
    return failure.str();
  }
  if (!executed->has_value()) return failure.str() + "exec() did not match";
  const Result& result = **executed;

  const json expected_inputs =
      expected_match.value("inputs", inputs.empty() ? json::array({json::object()}) : inputs);
  if (result.inputs.size() != expected_inputs.size()) {
    failure << "inputs has " << result.inputs.size() << " entries; ";
  } else {
    for (std::size_t i = 0; i < result.inputs.size(); ++i) {
      if (const std::string* text = std::get_if<std::string>(&result.inputs[i])) {
        if (!expected_inputs[i].is_string() || *text != expected_inputs[i].get<std::string>()) {
          failure << "inputs[" << i << "] is \"" << *text << "\"; ";
        }
        continue;
      }
      const Init& init = std::get<Init>(result.inputs[i]);
      const Init expected_init =
          expected_inputs[i].is_object() ? init_from(expected_inputs[i]) : Init{};
      for (std::string_view name : kComponents) {
        if (init_component(init, name) != init_component(expected_init, name)) {
          failure << "inputs[" << i << "]." << name << " differs; ";
        }
      }
    }
  }

  const json empty_components = entry.value("exactly_empty_components", json::array());
  for (std::string_view name : kComponents) {
    const std::string key(name);
    std::string expected_input;
    std::map<std::string, std::optional<std::string>> expected_groups;
    if (expected_match.contains(key)) {
      expected_input = expected_match[key]["input"].get<std::string>();
      for (const auto& [group, value] : expected_match[key]["groups"].items()) {
        expected_groups[group] =
            value.is_null() ? std::nullopt : std::optional<std::string>(value.get<std::string>());
      }
    } else if (!contains(empty_components, name)) {
      expected_groups["0"] = "";
    }
    const ComponentResult& actual = result_component(result, name);
    if (actual.input != expected_input) {
      failure << name << " input \"" << actual.input << "\", expected \"" << expected_input
              << "\"; ";
    }
    if (groups_of(actual) != expected_groups) failure << name << " groups differ; ";
  }
  return failure.str();
}

TEST(UrlPatternTestData, EveryCasePassesOrIsAnExpectedFailure) {
  std::ifstream file(std::string(PEXO_TESTDATA_DIR) + "/wpt/urlpatterntestdata.json");
  ASSERT_TRUE(file) << "missing urlpatterntestdata.json";
  std::stringstream text;
  text << file.rdbuf();
  const json data = json::parse(replace_lone_surrogates(text.str()));
  ASSERT_TRUE(data.is_array());

  std::size_t passed = 0;
  std::set<std::string> failed_listed;
  for (const json& entry : data) {
    const std::string key = entry["pattern"].dump();
    const std::string failure = run_case(entry);
    if (failure.empty()) {
      ++passed;
    } else if (kExpectedFailures.contains(key)) {
      failed_listed.insert(key);
    } else {
      ADD_FAILURE() << "pattern " << key << " inputs " << entry.value("inputs", json()).dump()
                    << ": " << failure;
    }
  }
  // A listed pattern none of whose cases fails any more must leave the list.
  for (const auto& [key, reason] : kExpectedFailures) {
    EXPECT_TRUE(failed_listed.contains(key)) << "listed as failing but passes: " << key;
  }
  std::cout << "urlpatterntestdata: " << passed << "/" << data.size() << " pass\n";
}

}  // namespace
}  // namespace pexo::urlpattern
