// Every case of the WPT setters_tests.json, plus a re-parse of each result.

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <string_view>

#include "url/url.hpp"
#include "wpt_data.hpp"

namespace {

using nlohmann::json;
using pexo::url::Url;
using pexo::url::testing::component;
using pexo::url::testing::kComponents;

// Cases whose expectations follow Unicode/IDNA data newer than ICU 72, by
// "setter new_value" with the reason.
const std::map<std::string, std::string_view> kNeedsNewerUnicode = {};

void apply(Url& url, std::string_view setter, const std::string& value) {
  if (setter == "href") (void)url.set_href(value);
  if (setter == "protocol") (void)url.set_protocol(value);
  if (setter == "username") (void)url.set_username(value);
  if (setter == "password") (void)url.set_password(value);
  if (setter == "host") (void)url.set_host(value);
  if (setter == "hostname") (void)url.set_hostname(value);
  if (setter == "port") (void)url.set_port(value);
  if (setter == "pathname") url.set_pathname(value);
  if (setter == "search") url.set_search(value);
  if (setter == "hash") url.set_hash(value);
}

std::string check(std::string_view setter, const json& test) {
  auto url = Url::parse(test.at("href").get<std::string>());
  if (!url) {
    return "href does not parse";
  }
  apply(*url, setter, test.at("new_value").get<std::string>());
  std::string mismatch;
  for (const auto& [name, expected] : test.at("expected").items()) {
    const std::string actual = component(*url, name);
    if (actual != expected.get<std::string>()) {
      mismatch += name + ": \"" + actual + "\" != " + expected.dump() + "; ";
    }
  }
  // The edited URL must be exactly what parsing its serialisation gives.
  const auto again = Url::parse(url->href());
  if (!again) {
    return mismatch + "result does not parse again";
  }
  for (std::string_view name : kComponents) {
    if (component(*again, name) != component(*url, name)) {
      mismatch += "re-parsed " + std::string(name) + " differs (\"" + component(*again, name) +
                  "\" vs \"" + component(*url, name) + "\"); ";
    }
  }
  if (again->port_number() != url->port_number() ||
      again->has_opaque_path() != url->has_opaque_path() || again->has_host() != url->has_host()) {
    mismatch += "re-parsed facts differ; ";
  }
  return mismatch;
}

TEST(SettersTestData, EveryCaseMatchesExceptListedUnicodeGaps) {
  const json data = pexo::url::testing::load_wpt("setters_tests.json");
  std::size_t total = 0;
  std::size_t passed = 0;
  for (const auto& [setter, tests] : data.items()) {
    if (setter == "comment") {
      continue;
    }
    for (const json& test : tests) {
      ++total;
      const std::string key = setter + " " + test.at("new_value").get<std::string>();
      const std::string mismatch = check(setter, test);
      const bool listed = kNeedsNewerUnicode.contains(key);
      if (mismatch.empty()) {
        ++passed;
        EXPECT_FALSE(listed) << "listed as needing newer Unicode data, but passes: " << key;
      } else {
        EXPECT_TRUE(listed) << setter << " on " << test.at("href") << " with "
                            << test.at("new_value") << ": " << mismatch;
      }
    }
  }
  std::printf("setters: %zu/%zu pass\n", passed, total);
  EXPECT_GT(total, 200U);
}

}  // namespace
