// Writes a Url's serialisation and component offsets in order, as the basic URL parser
// produces them, and edits single components of a finished Url.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "url/url.hpp"

namespace pexo::url::detail {

// The components in serialisation order.
enum class Component : std::uint8_t {
  Nothing,  // before the scheme
  Scheme,
  Credentials,
  Host,
  Port,
  Path,
  Query,
  Fragment,
  End,
};

class UrlBuilder {
 public:
  // Builds `url` (a default Url) from nothing; `capacity` is a size hint.
  [[nodiscard]] static UrlBuilder fresh(Url& url, std::size_t capacity);
  // Rebuilds `url` (a default Url) as `original` up to component `from`. The
  // parser then writes `from` and what follows; finish() copies back from
  // `original` every later component it did not write.
  [[nodiscard]] static UrlBuilder rebuild(Url& url, const Url& original, Component from);
  // Edits the finished `url` in place (the splice operations below).
  [[nodiscard]] static UrlBuilder edit(Url& url);

  // The serialisation so far; the parser appends the current component's text to it.
  [[nodiscard]] std::string& out() noexcept { return url_.href_; }

  // What the parser asks of the URL under construction.
  [[nodiscard]] bool has_scheme() const noexcept { return stage_ > Component::Nothing; }
  [[nodiscard]] std::string_view scheme() const noexcept;
  [[nodiscard]] bool special() const noexcept { return url_.special_; }
  [[nodiscard]] bool scheme_is_file() const noexcept { return scheme() == "file"; }
  [[nodiscard]] bool includes_credentials() const noexcept;
  [[nodiscard]] const std::optional<std::uint16_t>& port() const noexcept { return url_.port_; }
  [[nodiscard]] bool has_host() const noexcept { return url_.has_host_; }
  [[nodiscard]] bool host_is_empty() const noexcept;
  [[nodiscard]] std::string_view host() const noexcept;
  [[nodiscard]] bool path_is_empty() const noexcept;

  // Scheme: the first thing written, lower-cased here.
  void set_scheme(std::string_view scheme);

  // Authority. `userinfo` is the raw text before the last "@": split at its
  // first ":" and percent-encoded.
  void write_credentials(std::string_view userinfo);
  // Starts (or restarts) the host; the host parser then appends to out().
  void begin_host();
  // Undoes begin_host() after the host parser failed.
  void abandon_host();
  void set_empty_host();
  void set_port(std::optional<std::uint16_t> port);

  // Path.
  void begin_path();  // an empty list, replacing any path written so far
  void begin_opaque_path();
  void path_push(std::string_view raw_segment);  // percent-encodes it
  void path_push_drive_letter(char letter);      // "/" letter ":"
  void path_push_empty();
  void path_shorten();
  void strip_trailing_path_spaces();

  // Query and fragment: the parser appends their text after these.
  void begin_query();  // "?", replacing any query written so far
  void drop_query();   // the query becomes null again
  void begin_fragment();

  // Copies from another URL (a base URL, or the original of a rebuild).
  void copy_authority(const Url& from);  // credentials, host and port
  void copy_host(const Url& from);
  void copy_path(const Url& from);
  void copy_query(const Url& from);

  // Completes the URL: later components empty (or copied back, when
  // rebuilding), and "/." where a null host meets a path starting with "//".
  void finish();

  // Splices on a finished URL.
  void replace_scheme(std::string_view scheme);
  void remove_port();
  void replace_credentials(std::string_view username, std::string_view password);
  void remove_query();
  void remove_fragment();

 private:
  explicit UrlBuilder(Url& url) noexcept : url_(url) {}

  [[nodiscard]] std::size_t size() const noexcept;
  [[nodiscard]] std::size_t username_start() const noexcept;
  // Makes `component` the one being written: a later one starts after the
  // components in between are closed; the current one starts again empty.
  void begin(Component component);
  // As begin(), but keeps the current component when it already is `component`.
  void ensure(Component component);
  void open(Component component);
  void fill(Component component);
  void ensure_authority();
  void copy_port(const Url& from);
  void copy_fragment(const Url& from);
  void splice(std::size_t position, std::size_t length, std::string_view text,
              Component first_shifted);

  Url& url_;
  Component stage_ = Component::Nothing;
  const Url* original_ = nullptr;  // set when rebuilding
  Component rebuild_from_ = Component::End;
  std::size_t host_mark_ = 0;  // out() size before begin_host()
  bool had_host_ = false;
};

}  // namespace pexo::url::detail
