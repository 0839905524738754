// Every case of the WPT toascii.json, through the parser and both host setters.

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

// Cases whose expectations follow Unicode/IDNA data newer than ICU 72, by
// input, with the reason.
const std::map<std::string, std::string_view> kNeedsNewerUnicode = {
    {"1.\u064A",
     "ICU 72 (UTS #46 for Unicode 15.0) holds the all-digit label \"1\" of this Bidi domain "
     "name to the RFC 5893 Bidi rule and rejects it; the data follows a later UTS #46"},
};

std::string check(const json& test) {
  const std::string input = test.at("input");
  const bool fails = test.at("output").is_null();
  const std::string output = fails ? "" : test.at("output").get<std::string>();
  std::string mismatch;

  const auto url = Url::parse("https://" + input + "/x");
  if (fails && url) {
    mismatch += "parses as " + std::string(url->href()) + "; ";
  }
  if (!fails) {
    if (!url) {
      mismatch += "does not parse; ";
    } else if (url->host() != output || url->hostname() != output || url->pathname() != "/x" ||
               url->href() != "https://" + output + "/x") {
      mismatch += "parses as " + std::string(url->href()) + "; ";
    }
  }
  for (const bool hostname : {false, true}) {
    Url target = *Url::parse("https://x/x");
    if (hostname) {
      (void)target.set_hostname(input);
    } else {
      (void)target.set_host(input);
    }
    const std::string_view expected = fails ? "x" : std::string_view(output);
    const std::string_view actual = hostname ? target.hostname() : target.host();
    if (actual != expected) {
      mismatch += std::string(hostname ? "hostname" : "host") + " setter gives \"" +
                  std::string(actual) + "\"; ";
    }
  }
  return mismatch;
}

TEST(ToAsciiTestData, EveryCaseMatchesExceptListedUnicodeGaps) {
  const json data = pexo::url::testing::load_wpt("toascii.json");
  std::size_t total = 0;
  std::size_t passed = 0;
  for (const json& test : data) {
    if (!test.is_object()) {
      continue;
    }
    ++total;
    const std::string input = test.at("input");
    const std::string mismatch = check(test);
    const bool listed = kNeedsNewerUnicode.contains(input);
    if (mismatch.empty()) {
      ++passed;
      EXPECT_FALSE(listed) << "listed as needing newer Unicode data, but passes: " << input;
    } else {
      EXPECT_TRUE(listed) << "\"" << input << "\": " << mismatch;
    }
  }
  std::printf("toascii: %zu/%zu pass\n", passed, total);
  EXPECT_GT(total, 40U);
}

}  // namespace
