// Parses arbitrary bytes with and without a base, and uses them as the value
// of every setter: each resulting URL must serialise to an href that parses
// back to the same URL, component by component.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "url/url.hpp"

namespace {

using pexo::url::Url;

void require(bool condition) {
  if (!condition) {
    std::abort();
  }
}

void check(const Url& url) {
  const auto again = Url::parse(url.href());
  require(again.has_value());
  require(again->href() == url.href());
  require(again->origin() == url.origin());
  require(again->protocol() == url.protocol());
  require(again->username() == url.username());
  require(again->password() == url.password());
  require(again->host() == url.host());
  require(again->hostname() == url.hostname());
  require(again->port() == url.port());
  require(again->pathname() == url.pathname());
  require(again->search() == url.search());
  require(again->hash() == url.hash());
  require(again->scheme() == url.scheme());
  require(again->is_special() == url.is_special());
  require(again->has_opaque_path() == url.has_opaque_path());
  require(again->has_host() == url.has_host());
  require(again->port_number() == url.port_number());
  require(url.protocol().size() == url.scheme().size() + 1);
  require(url.href().starts_with(url.protocol()));
}

const Url& base_url() {
  static const Url base = *Url::parse("https://user:pass@example.com:8080/a/b?q=1#f");
  return base;
}

const Url& opaque_url() {
  static const Url opaque = *Url::parse("sc:opaque path?q#f");
  return opaque;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  for (const Url* base : {static_cast<const Url*>(nullptr), &base_url(), &opaque_url()}) {
    if (const auto url = Url::parse(input, base)) {
      check(*url);
    }
  }
  for (const Url* start : {&base_url(), &opaque_url()}) {
    for (int setter = 0; setter < 10; ++setter) {
      Url url = *start;
      switch (setter) {
        case 0:
          (void)url.set_href(input);
          break;
        case 1:
          (void)url.set_protocol(input);
          break;
        case 2:
          (void)url.set_username(input);
          break;
        case 3:
          (void)url.set_password(input);
          break;
        case 4:
          (void)url.set_host(input);
          break;
        case 5:
          (void)url.set_hostname(input);
          break;
        case 6:
          (void)url.set_port(input);
          break;
        case 7:
          url.set_pathname(input);
          break;
        case 8:
          url.set_search(input);
          break;
        default:
          url.set_hash(input);
          break;
      }
      check(url);
    }
  }
  return 0;
}
