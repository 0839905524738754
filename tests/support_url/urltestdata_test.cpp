// Every case of the WPT urltestdata.json: parse with its base, compare each
// component, and check that failures fail.

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "url/url.hpp"
#include "wpt_data.hpp"

namespace {

using nlohmann::json;
using pexo::url::Url;
using pexo::url::testing::component;
using pexo::url::testing::kComponents;

// Cases whose expectations follow Unicode/IDNA data newer than ICU 72
// (Unicode 15.0) on this machine, by input, with the reason.
const std::map<std::string, std::string_view> kNeedsNewerUnicode = {};

// Empty when the case passes, else what differs.
std::string check(const json& test) {
  const std::string input = test.at("input");
  std::optional<Url> base;
  if (!test.at("base").is_null()) {
    auto parsed_base = Url::parse(test.at("base").get<std::string>());
    if (!parsed_base) {
      return test.contains("failure") ? "" : "base does not parse";
    }
    base = *parsed_base;
  }
  const auto url = Url::parse(input, base ? &*base : nullptr);
  if (test.contains("failure")) {
    if (url) {
      return "parses as " + std::string(url->href()) + " but should fail";
    }
    if (!base) {
      // The href setter must reject it too and keep the URL it had.
      Url target = *Url::parse("https://example.com/keep");
      if (target.set_href(input) || target.href() != "https://example.com/keep") {
        return "set_href accepts it";
      }
    }
    return "";
  }
  if (!url) {
    return std::string("fails with ") + std::string(pexo::url::error_name(url.error()));
  }
  std::string mismatch;
  for (std::string_view name : kComponents) {
    if (!test.contains(name)) {
      continue;
    }
    const std::string expected = test.at(std::string(name));
    const std::string actual = component(*url, name);
    if (expected != actual) {
      mismatch += std::string(name) + ": \"" + actual + "\" != \"" + expected + "\"; ";
    }
  }
  // The serialisation must parse back to itself, component by component.
  const auto again = Url::parse(url->href());
  if (!again) {
    return mismatch + "href does not parse again";
  }
  for (std::string_view name : kComponents) {
    if (component(*again, name) != component(*url, name)) {
      mismatch += "re-parsed " + std::string(name) + " differs; ";
    }
  }
  return mismatch;
}

TEST(UrlTestData, EveryCaseMatchesExceptListedUnicodeGaps) {
  const json data = pexo::url::testing::load_wpt("urltestdata.json");
  std::size_t total = 0;
  std::size_t passed = 0;
  std::map<std::string, bool> listed_seen;
  for (const json& test : data) {
    if (!test.is_object()) {
      continue;  // comments
    }
    ++total;
    const std::string input = test.at("input");
    const std::string mismatch = check(test);
    const bool listed = kNeedsNewerUnicode.contains(input);
    if (listed) {
      listed_seen[input] = true;
    }
    if (mismatch.empty()) {
      ++passed;
      EXPECT_FALSE(listed) << "listed as needing newer Unicode data, but passes: " << input;
    } else {
      EXPECT_TRUE(listed) << "input \"" << input << "\" base " << test.at("base") << ": "
                          << mismatch;
    }
  }
  for (const auto& [input, reason] : kNeedsNewerUnicode) {
    EXPECT_TRUE(listed_seen.contains(input)) << "listed input not in the data: " << input;
  }
  std::printf("urltestdata: %zu/%zu pass\n", passed, total);
  EXPECT_GT(total, 800U);
}

}  // namespace
