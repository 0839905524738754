// Host serialisation details and the percent-encode sets beyond what the WPT data exercises.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "url/percent_encode.hpp"
#include "url/url.hpp"

namespace {

using pexo::url::EncodeSet;
using pexo::url::Url;

TEST(Hosts, SerialiseAsTheStandardDoes) {
  struct Case {
    std::string_view input;
    std::string_view hostname;  // empty: must fail
  };
  const Case cases[] = {
      // The first of two equally long zero runs is compressed, a lone zero is not.
      {"http://[1:0:0:2:0:0:3:4]/", "[1::2:0:0:3:4]"},
      {"http://[1:0:2:3:4:5:6:7]/", "[1:0:2:3:4:5:6:7]"},
      {"http://[0:0:0:0:0:0:0:0]/", "[::]"},
      {"http://[1:0:0:0:0:0:0:0]/", "[1::]"},
      {"http://[::ffff:1.2.3.4]/", "[::ffff:102:304]"},
      {"http://[ABCD::0001]/", "[abcd::1]"},
      {"http://[::1.2.3]/", ""},
      {"http://[1::2::3]/", ""},
      // IPv4: every number form, saturating long digit strings.
      {"http://0x7f.1/", "127.0.0.1"},
      {"http://017700000001/", "127.0.0.1"},
      {"http://4294967295/", "255.255.255.255"},
      {"http://4294967296/", ""},
      {"http://1.99999999999999999999999/", ""},
      {"http://1.2.3.4.5/", ""},
      {"http://1.2.3.4./", "1.2.3.4"},
      {"http://%31%32%37.0.0.1/", "127.0.0.1"},
      {"http://0x/", "0.0.0.0"},
      {"http://a.0x/", ""},  // ends in a number, so all of it must be IPv4
      {"http://1.2.x/", "1.2.x"},
      // Domains: lower-cased, IDNA only where needed.
      {"http://ExAmPlE.CoM./", "example.com."},
      {"http://B\xC3\xBC"
       "cher.de/",
       "xn--bcher-kva.de"},
      {"http://XN--BCHER-KVA.de/", "xn--bcher-kva.de"},
      {"http://a..b/", "a..b"},
      // Hyphens are not checked, but no label may decode to one starting "xn--".
      {"http://ab--c.xn--ab---3ra/", "ab--c.xn--ab---3ra"},
      {"http://xn--xn---yna/", ""},
  };
  for (const Case& c : cases) {
    const auto url = Url::parse(c.input);
    if (c.hostname.empty()) {
      EXPECT_FALSE(url) << c.input << " parses as " << url->href();
    } else {
      ASSERT_TRUE(url) << c.input << ": " << pexo::url::error_name(url.error());
      EXPECT_EQ(url->hostname(), c.hostname) << c.input;
    }
  }
}

TEST(PercentEncode, SetsNestAsTheStandardDefines) {
  // Each printable ASCII character outside alphanumerics, and the sets holding it.
  struct Case {
    char c;
    std::string_view
        sets;  // initials: F(ragment) Q(uery) S(pecial-query) P(ath) U(serinfo) C(omponent)
  };
  const Case cases[] = {
      {' ', "FQSPUC"}, {'"', "FQSPUC"}, {'#', "QSPUC"},  {'$', "C"},    {'%', "C"},   {'&', "C"},
      {'\'', "S"},     {'+', "C"},      {',', "C"},      {'/', "UC"},   {':', "UC"},  {';', "UC"},
      {'<', "FQSPUC"}, {'=', "UC"},     {'>', "FQSPUC"}, {'?', "PUC"},  {'@', "UC"},  {'[', "UC"},
      {'\\', "UC"},    {']', "UC"},     {'^', "PUC"},    {'`', "FPUC"}, {'{', "PUC"}, {'|', "UC"},
      {'}', "PUC"},    {'!', ""},       {'(', ""},       {'*', ""},     {'-', ""},    {'.', ""},
      {'_', ""},       {'~', ""},       {'a', ""},       {'Z', ""},     {'0', ""},
  };
  const std::pair<char, EncodeSet> sets[] = {
      {'F', EncodeSet::Fragment}, {'Q', EncodeSet::Query},    {'S', EncodeSet::SpecialQuery},
      {'P', EncodeSet::Path},     {'U', EncodeSet::Userinfo}, {'C', EncodeSet::Component},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(pexo::url::in_encode_set(static_cast<unsigned char>(c.c), EncodeSet::C0Control))
        << c.c;
    for (const auto& [initial, set] : sets) {
      EXPECT_EQ(pexo::url::in_encode_set(static_cast<unsigned char>(c.c), set),
                c.sets.find(initial) != std::string_view::npos)
          << "'" << c.c << "' in set " << initial;
    }
  }
  for (const int b : {0x00, 0x1F, 0x7F, 0x80, 0xFF}) {
    EXPECT_TRUE(pexo::url::in_encode_set(static_cast<unsigned char>(b), EncodeSet::C0Control)) << b;
  }
}

TEST(PercentEncode, EncodesBytesAndDecodesOnlyWholeEscapes) {
  std::string encoded;
  pexo::url::percent_encode("a b\xC3\xA9/%", EncodeSet::Component, encoded);
  EXPECT_EQ(encoded, "a%20b%C3%A9%2F%25");
  std::string decoded;
  pexo::url::percent_decode("%41%4a%zz%4%", decoded);
  EXPECT_EQ(decoded, "AJ%zz%4%");
}

}  // namespace
