/*
 * Completes a URL pattern init as the standard's processing step does. It starts from the
 * defaults, inherits components from a parsed base URL, then overrides them with the init's own
 * components. In Pattern mode components stay pattern text, with inherited ones escaped; in Url
 * mode they are canonicalised. The protocol is handled first because port and pathname processing
 * read the resulting protocol. The first failing step's error is returned and nothing else is.
 */
#include "urlpattern/init_processing.hpp"

#include <string>

#include "url/url.hpp"
#include "urlpattern/canonicalization.hpp"
#include "urlpattern/pattern_string_generator.hpp"

namespace pexo::urlpattern {
namespace {

// Url mode keeps the base URL's text as is; Pattern mode escapes it before use as pattern text.
std::string process_base_url_string(std::string_view input, InitType type) {
  if (type != InitType::Pattern) return std::string(input);
  return escape_pattern_string(input);
}

// "/" always starts an absolute path. Pattern mode also accepts "\/" and "{/", so "\/x" counts as
// absolute there but not in Url mode.
bool is_absolute_pathname(std::string_view input, InitType type) {
  if (input.empty()) return false;
  if (input[0] == '/') return true;
  if (type == InitType::Url) return false;
  if (input.size() < 2) return false;
  return (input[0] == '\\' || input[0] == '{') && input[1] == '/';
}

std::string without_leading(std::string_view value, char c) {
  if (!value.empty() && value.front() == c) value.remove_prefix(1);
  return std::string(value);
}

std::expected<std::string, Error> process_protocol(std::string_view value, InitType type) {
  std::string stripped(value);
  // One trailing ":" is dropped, so "https:" becomes "https".
  if (!stripped.empty() && stripped.back() == ':') stripped.pop_back();
  if (type == InitType::Pattern) return stripped;
  return canonicalize_protocol(stripped);
}

std::expected<std::string, Error> process_pathname(std::string_view value,
                                                   std::string_view protocol, InitType type) {
  if (type == InitType::Pattern) return std::string(value);
  // Without a protocol the pathname is taken as a special URL's, the common case.
  if (is_special_scheme(protocol) || protocol.empty()) return canonicalize_pathname(value);
  // Any other non-empty protocol gets the opaque-path canonicalisation.
  return canonicalize_opaque_pathname(value);
}

// Sets `target` from a processing step that may fail.
bool assign(std::optional<std::string>& target, std::expected<std::string, Error>&& value,
            std::optional<Error>& error) {
  if (!value) {
    error = std::move(value.error());
    return false;
  }
  target = std::move(*value);
  return true;
}

}  // namespace

std::expected<Init, Error> process_init(const Init& init, InitType type, const Init& defaults) {
  Init result = defaults;
  // The result never carries a base URL.
  result.base_url.reset();

  std::optional<url::Url> base;
  if (init.base_url) {
    std::expected<url::Url, url::ParseError> parsed = url::Url::parse(*init.base_url);
    if (!parsed) {
      return std::unexpected(Error{"invalid base URL \"" + *init.base_url +
                                   "\": " + std::string(url::error_name(parsed.error()))});
    }
    base = std::move(*parsed);
    // A component of the init at least as specific as one of the base URL's
    // stops that one and the ones after it from being inherited.
    if (!init.protocol) result.protocol = process_base_url_string(base->scheme(), type);
    // Username and password are inherited only in Url mode.
    if (type != InitType::Pattern && !init.protocol && !init.hostname && !init.port &&
        !init.username) {
      result.username = process_base_url_string(base->username(), type);
    }
    if (type != InitType::Pattern && !init.protocol && !init.hostname && !init.port &&
        !init.username && !init.password) {
      result.password = process_base_url_string(base->password(), type);
    }
    if (!init.protocol && !init.hostname) {
      result.hostname = process_base_url_string(base->hostname(), type);
    }
    if (!init.protocol && !init.hostname && !init.port) {
      // Unlike the other inherited parts, the port is copied without escaping.
      result.port = std::string(base->port());
    }
    if (!init.protocol && !init.hostname && !init.port && !init.pathname) {
      result.pathname = process_base_url_string(base->pathname(), type);
    }
    if (!init.protocol && !init.hostname && !init.port && !init.pathname && !init.search) {
      result.search = process_base_url_string(without_leading(base->search(), '?'), type);
    }
    if (!init.protocol && !init.hostname && !init.port && !init.pathname && !init.search &&
        !init.hash) {
      result.hash = process_base_url_string(without_leading(base->hash(), '#'), type);
    }
  }

  std::optional<Error> error;
  // Handled first, so the ports and pathnames below see the final protocol.
  if (init.protocol && !assign(result.protocol, process_protocol(*init.protocol, type), error)) {
    return std::unexpected(*error);
  }
  if (init.username) {
    if (!assign(result.username,
                type == InitType::Pattern ? std::expected<std::string, Error>(*init.username)
                                          : canonicalize_username(*init.username),
                error)) {
      return std::unexpected(*error);
    }
  }
  if (init.password) {
    if (!assign(result.password,
                type == InitType::Pattern ? std::expected<std::string, Error>(*init.password)
                                          : canonicalize_password(*init.password),
                error)) {
      return std::unexpected(*error);
    }
  }
  if (init.hostname) {
    if (!assign(result.hostname,
                type == InitType::Pattern ? std::expected<std::string, Error>(*init.hostname)
                                          : canonicalize_hostname(*init.hostname),
                error)) {
      return std::unexpected(*error);
    }
  }
  // May come from the init, the base URL or the defaults; it is empty when none gave one.
  const std::string result_protocol = result.protocol.value_or("");
  if (init.port) {
    if (!assign(result.port,
                type == InitType::Pattern ? std::expected<std::string, Error>(*init.port)
                                          : canonicalize_port(*init.port, result_protocol),
                error)) {
      return std::unexpected(*error);
    }
  }
  if (init.pathname) {
    std::string pathname = *init.pathname;
    // Base URLs with an opaque path never resolve a relative pathname.
    if (base && !base->has_opaque_path() && !is_absolute_pathname(pathname, type)) {
      // A relative pathname is resolved against the base URL's directory.
      const std::string base_path = process_base_url_string(base->pathname(), type);
      const std::size_t slash = base_path.rfind('/');
      // Keeps the base path up to and including its last "/": base "/a/b" with "c" gives "/a/c". A
      // base without any "/" leaves the pathname unchanged.
      if (slash != std::string::npos) pathname = base_path.substr(0, slash + 1) + pathname;
    }
    if (!assign(result.pathname, process_pathname(pathname, result_protocol, type), error)) {
      return std::unexpected(*error);
    }
  }
  if (init.search) {
    // The leading "?" is dropped before canonicalising, as the "#" is for the hash below.
    const std::string stripped = without_leading(*init.search, '?');
    if (!assign(result.search,
                type == InitType::Pattern ? std::expected<std::string, Error>(stripped)
                                          : canonicalize_search(stripped),
                error)) {
      return std::unexpected(*error);
    }
  }
  if (init.hash) {
    const std::string stripped = without_leading(*init.hash, '#');
    if (!assign(result.hash,
                type == InitType::Pattern ? std::expected<std::string, Error>(stripped)
                                          : canonicalize_hash(stripped),
                error)) {
      return std::unexpected(*error);
    }
  }
  return result;
}

}  // namespace pexo::urlpattern
