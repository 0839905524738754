/*
 * Writes a Url's serialisation and its component offsets in component order, so each offset is
 * recorded as the text reaches it. stage_ names the component being written: begin() restarts it
 * or moves forward through ensure(), which opens every component it passes. Components passed over
 * are left null, or copied from original_ when rebuilding. finish() closes the rest, and the
 * splice operations edit a finished Url by shifting the offsets that follow the change.
 */
#include "url/url_builder.hpp"

#include "url/percent_encode.hpp"
#include "url/scheme.hpp"

namespace pexo::url::detail {
namespace {

// Relies on Component's enumerators being consecutive in serialisation order; ensure() stops at
// its target, which is at most End.
Component next(Component c) noexcept {
  return static_cast<Component>(static_cast<std::uint8_t>(c) + 1);
}

Component previous(Component c) noexcept {
  return static_cast<Component>(static_cast<std::uint8_t>(c) - 1);
}

// Exactly an ASCII letter and ':', the bytes path_push_drive_letter() writes after its '/'.
bool is_normalized_windows_drive_letter(std::string_view s) noexcept {
  return s.size() == 2 && ((s[0] >= 'a' && s[0] <= 'z') || (s[0] >= 'A' && s[0] <= 'Z')) &&
         s[1] == ':';
}

// The bytes [start, end) of text, so start must not exceed end.
std::string_view region(const std::string& text, std::size_t start, std::size_t end) noexcept {
  return std::string_view(text).substr(start, end - start);
}

}  // namespace

// The builder starts at Nothing, and set_scheme() assigns the whole text, so it is the first
// write.
UrlBuilder UrlBuilder::fresh(Url& url, std::size_t capacity) {
  url.href_.clear();
  url.href_.reserve(capacity);
  return UrlBuilder(url);
}

// For example, from = Query keeps the scheme, authority and path and leaves stage_ at Path, so
// begin_query() opens the query at the cut and finish() fills the fragment from original.
UrlBuilder UrlBuilder::rebuild(Url& url, const Url& original, Component from) {
  std::size_t cut = 0;
  switch (from) {
    case Component::Host:
      cut = original.host_start_;
      break;
    case Component::Port:
      cut = original.host_end_;
      break;
    case Component::Path:
      // Without a host this also drops "/.", which finish() puts back if needed.
      cut = original.has_host_ ? original.pathname_start_ : original.host_end_;
      break;
    case Component::Query:
      cut = original.search_start_;
      break;
    case Component::Fragment:
      cut = original.hash_start_;
      break;
    default:
      // Other components keep the whole text.
      cut = static_cast<std::size_t>(original.href_.size());
      break;
  }
  url.href_.assign(original.href_, 0, cut);
  url.scheme_end_ = original.scheme_end_;
  url.username_end_ = original.username_end_;
  url.host_start_ = original.host_start_;
  url.host_end_ = original.host_end_;
  url.pathname_start_ = original.pathname_start_;
  url.search_start_ = original.search_start_;
  url.hash_start_ = original.hash_start_;
  url.port_ = original.port_;
  url.special_ = original.special_;
  url.opaque_path_ = original.opaque_path_;
  url.has_host_ = original.has_host_;
  UrlBuilder builder(url);
  // One stage earlier, so the parser's first begin(from) goes through ensure() and opens `from`
  // with its offset at the cut.
  builder.stage_ = previous(from);
  builder.original_ = &original;
  builder.rebuild_from_ = from;
  return builder;
}

UrlBuilder UrlBuilder::edit(Url& url) {
  UrlBuilder builder(url);
  builder.stage_ = Component::End;
  return builder;
}

std::size_t UrlBuilder::size() const noexcept {
  return static_cast<std::size_t>(url_.href_.size());
}

std::size_t UrlBuilder::username_start() const noexcept {
  // After "://" with a host, else right after the scheme's ':'.
  return url_.has_host_ ? url_.scheme_end_ + 3 : url_.scheme_end_ + 1;
}

std::string_view UrlBuilder::scheme() const noexcept {
  return has_scheme() ? std::string_view(url_.href_).substr(0, url_.scheme_end_)
                      : std::string_view();
}

bool UrlBuilder::includes_credentials() const noexcept {
  // Credentials text, with its '@', sits between username_start() and host_start_ only when
  // something was written.
  return url_.has_host_ && url_.host_start_ > username_start();
}

bool UrlBuilder::host_is_empty() const noexcept {
  return url_.has_host_ && host().empty();
}

std::string_view UrlBuilder::host() const noexcept {
  if (!url_.has_host_) {
    return {};
  }
  // host_end_ is recorded only when ensure() leaves the host, so the end of the text stands in
  // while it is written.
  const std::size_t end = stage_ == Component::Host ? size() : url_.host_end_;
  return region(url_.href_, url_.host_start_, end);
}

bool UrlBuilder::path_is_empty() const noexcept {
  if (stage_ < Component::Path) {
    return true;
  }
  // While the path is written it runs to the end of the text; later it ends at search_start_.
  const std::size_t end = stage_ == Component::Path ? size() : url_.search_start_;
  return end == url_.pathname_start_;
}

void UrlBuilder::begin(Component component) {
  // A later component is opened through ensure(); the current one is cut back to its start offset,
  // so a retry replaces its text instead of appending.
  if (component != stage_) {
    ensure(component);
    return;
  }
  std::string& text = url_.href_;
  switch (component) {
    case Component::Host:
      text.resize(url_.host_start_);
      break;
    case Component::Port:
      text.resize(url_.host_end_);
      url_.port_.reset();
      break;
    case Component::Path:
      text.resize(url_.pathname_start_);
      // Cleared here; begin_opaque_path() sets it again after this call.
      url_.opaque_path_ = false;
      break;
    case Component::Query:
      text.resize(url_.search_start_);
      break;
    case Component::Fragment:
      text.resize(url_.hash_start_);
      break;
    default:
      break;
  }
}

void UrlBuilder::ensure(Component component) {
  // For example, ensure(Path) at Host records host_end_, opens and fills Port, then opens Path but
  // leaves it for the caller to write.
  while (stage_ < component) {
    if (stage_ == Component::Host) {
      // The host's end is only known once something follows it.
      url_.host_end_ = size();
    }
    stage_ = next(stage_);
    open(stage_);
    if (stage_ != component) {
      fill(stage_);
    }
  }
}

void UrlBuilder::open(Component component) {
  switch (component) {
    case Component::Credentials:
      url_.username_end_ = size();
      break;
    case Component::Host:
      url_.host_start_ = size();
      break;
    case Component::Port:
      url_.port_.reset();
      break;
    case Component::Path:
      url_.pathname_start_ = size();
      url_.opaque_path_ = false;
      break;
    case Component::Query:
      url_.search_start_ = size();
      break;
    case Component::Fragment:
      url_.hash_start_ = size();
      break;
    default:
      break;
  }
}

// A component the parser skipped: empty (null), or the original's when rebuilding.
void UrlBuilder::fill(Component component) {
  // Components before rebuild_from_ are already in the prefix rebuild() copied.
  if (original_ == nullptr || component < rebuild_from_) {
    return;
  }
  const Url& from = *original_;
  switch (component) {
    case Component::Host:
      // Host text is copied only when both URLs have a host.
      if (from.has_host_ && url_.has_host_) {
        url_.href_.append(region(from.href_, from.host_start_, from.host_end_));
      }
      break;
    case Component::Port:
      copy_port(from);
      break;
    case Component::Path:
      url_.href_.append(region(from.href_, from.pathname_start_, from.search_start_));
      url_.opaque_path_ = from.opaque_path_;
      break;
    case Component::Query:
      url_.href_.append(region(from.href_, from.search_start_, from.hash_start_));
      break;
    case Component::Fragment:
      copy_fragment(from);
      break;
    default:
      break;
  }
}

void UrlBuilder::ensure_authority() {
  if (url_.has_host_) {
    return;
  }
  // Both offsets then point past "//", so the credentials are empty until written.
  url_.href_ += "//";
  url_.has_host_ = true;
  url_.username_end_ = size();
  url_.host_start_ = size();
}

void UrlBuilder::set_scheme(std::string_view scheme) {
  std::string& text = url_.href_;
  text.assign(scheme);
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') {
      // ASCII upper case to lower case; other bytes stay as given.
      c = static_cast<char>(c + 32);
    }
  }
  url_.scheme_end_ = size();
  url_.special_ = is_special_scheme(text);
  text.push_back(':');
  stage_ = Component::Scheme;
}

// For example, "a:b" writes "a:b@", "a:" writes "a@", and ":" writes nothing.
void UrlBuilder::write_credentials(std::string_view userinfo) {
  begin(Component::Credentials);
  ensure_authority();
  const std::size_t colon = userinfo.find(':');
  std::string& text = url_.href_;
  percent_encode(userinfo.substr(0, colon), EncodeSet::Userinfo, text);
  url_.username_end_ = size();
  // An empty password is left out along with its ':'.
  if (colon != std::string_view::npos && colon + 1 < userinfo.size()) {
    text.push_back(':');
    percent_encode(userinfo.substr(colon + 1), EncodeSet::Userinfo, text);
  }
  // The '@' appears only when a username or password was written.
  if (size() > username_start()) {
    text.push_back('@');
  }
}

void UrlBuilder::begin_host() {
  begin(Component::Host);
  // The mark is taken before ensure_authority(), so abandon_host() also removes a "//" that call
  // added.
  host_mark_ = url_.href_.size();
  had_host_ = url_.has_host_;
  ensure_authority();
}

void UrlBuilder::abandon_host() {
  url_.href_.resize(host_mark_);
  url_.has_host_ = had_host_;
  if (!had_host_) {
    url_.username_end_ = size();
  }
  // Back to Credentials, so the next begin(Host) reopens the host through ensure().
  stage_ = Component::Credentials;
}

void UrlBuilder::set_empty_host() {
  // Only the authority: has_host_ becomes true and the host text stays empty.
  begin_host();
}

void UrlBuilder::set_port(std::optional<std::uint16_t> port) {
  begin(Component::Port);
  url_.port_ = port;
  // A null port writes nothing, which leaves host_end_ equal to pathname_start_.
  if (port) {
    url_.href_.push_back(':');
    url_.href_ += std::to_string(*port);
  }
}

void UrlBuilder::begin_path() {
  begin(Component::Path);
}

void UrlBuilder::begin_opaque_path() {
  begin(Component::Path);
  url_.opaque_path_ = true;
}

void UrlBuilder::path_push(std::string_view raw_segment) {
  ensure(Component::Path);
  // Every segment carries its own leading '/'.
  url_.href_.push_back('/');
  percent_encode(raw_segment, EncodeSet::Path, url_.href_);
}

void UrlBuilder::path_push_drive_letter(char letter) {
  ensure(Component::Path);
  const char segment[3] = {'/', letter, ':'};
  url_.href_.append(segment, 3);
}

void UrlBuilder::path_push_empty() {
  ensure(Component::Path);
  url_.href_.push_back('/');
}

// The URL Standard's "shorten a URL's path": drops the last segment, except a
// file URL's lone drive letter.
void UrlBuilder::path_shorten() {
  ensure(Component::Path);
  // For example, "/a/b" drops "/b" and becomes "/a".
  const std::string_view path = std::string_view(url_.href_).substr(url_.pathname_start_);
  if (path.empty()) {
    return;
  }
  const std::size_t last = path.rfind('/');
  // A file URL's lone "/C:" stays.
  if (scheme_is_file() && last == 0 && is_normalized_windows_drive_letter(path.substr(1))) {
    return;
  }
  url_.href_.resize(url_.pathname_start_ + last);
}

void UrlBuilder::strip_trailing_path_spaces() {
  std::string& text = url_.href_;
  // Only the path is trimmed, so nothing may follow it in the text yet.
  while (text.size() > url_.pathname_start_ && text.back() == ' ') {
    text.pop_back();
  }
}

void UrlBuilder::begin_query() {
  begin(Component::Query);
  // The '?' belongs to the query's region, as search() shows it.
  url_.href_.push_back('?');
}

void UrlBuilder::drop_query() {
  if (stage_ == Component::Query) {
    url_.href_.resize(url_.search_start_);
    // Back at Path, finish() opens the query again at the end of the text, so search_start_ equals
    // hash_start_, which marks a null query.
    stage_ = Component::Path;
  }
}

void UrlBuilder::begin_fragment() {
  begin(Component::Fragment);
  url_.href_.push_back('#');
}

void UrlBuilder::copy_authority(const Url& from) {
  if (!from.has_host_) {
    // A base without a host gives nothing; the URL keeps whatever authority it had.
    return;
  }
  begin(Component::Credentials);
  ensure_authority();
  const std::size_t from_start = from.scheme_end_ + 3;
  const std::size_t start = size();
  url_.href_.append(region(from.href_, from_start, from.host_start_));
  url_.username_end_ = start + (from.username_end_ - from_start);
  copy_host(from);
  begin(Component::Port);
  copy_port(from);
}

void UrlBuilder::copy_host(const Url& from) {
  begin_host();
  if (!from.has_host_) {
    // The state before begin_host() comes back.
    abandon_host();
    return;
  }
  url_.href_.append(region(from.href_, from.host_start_, from.host_end_));
}

void UrlBuilder::copy_port(const Url& from) {
  url_.port_.reset();
  if (from.port_ && url_.has_host_) {
    // The region between host_end_ and pathname_start_ includes the ':', and it is written only
    // when this URL has a host.
    url_.href_.append(region(from.href_, from.host_end_, from.pathname_start_));
    url_.port_ = from.port_;
  }
}

void UrlBuilder::copy_path(const Url& from) {
  begin(Component::Path);
  url_.href_.append(region(from.href_, from.pathname_start_, from.search_start_));
  url_.opaque_path_ = from.opaque_path_;
}

void UrlBuilder::copy_query(const Url& from) {
  if (from.search_start_ == from.hash_start_) {
    return;  // null stays null
  }
  begin(Component::Query);
  url_.href_.append(region(from.href_, from.search_start_, from.hash_start_));
}

void UrlBuilder::copy_fragment(const Url& from) {
  // Includes the '#'; empty when the fragment is null.
  url_.href_.append(std::string_view(from.href_).substr(from.hash_start_));
}

void UrlBuilder::finish() {
  // Closes every remaining component, filling them from original_ when rebuilding.
  ensure(Component::End);
  // A null host followed by a path whose first segment is empty would read
  // as an authority: the serializer writes "/." before such a path.
  const std::string& text = url_.href_;
  // pathname_start_ == host_end_ excludes a "/." already present; for example, scheme "s" with
  // path "//a" becomes "s:/.//a".
  if (!url_.has_host_ && !url_.opaque_path_ && url_.pathname_start_ == url_.host_end_ &&
      url_.search_start_ - url_.pathname_start_ >= 2 && text[url_.pathname_start_] == '/' &&
      text[url_.pathname_start_ + 1] == '/') {
    url_.href_.insert(url_.pathname_start_, "/.");
    // host_end_ stays before the "/.", so only the offsets from the path on move.
    url_.pathname_start_ += 2;
    url_.search_start_ += 2;
    url_.hash_start_ += 2;
  }
}

void UrlBuilder::splice(std::size_t position, std::size_t length, std::string_view text,
                        Component first_shifted) {
  url_.href_.replace(position, length, text);
  const auto shift = [&](std::size_t& offset, Component owner) {
    if (owner >= first_shifted) {
      // When text is shorter than the replaced range, the unsigned sum wraps and still yields the
      // smaller offset.
      offset = static_cast<std::size_t>(offset + text.size() - length);
    }
  };
  shift(url_.scheme_end_, Component::Scheme);
  shift(url_.username_end_, Component::Credentials);
  shift(url_.host_start_, Component::Host);
  // host_end_ belongs to Host, so splices that start at Path leave it in place.
  shift(url_.host_end_, Component::Host);
  shift(url_.pathname_start_, Component::Path);
  shift(url_.search_start_, Component::Query);
  shift(url_.hash_start_, Component::Fragment);
}

void UrlBuilder::replace_scheme(std::string_view scheme) {
  // The scheme is written as given, not lower-cased, and scheme_end_ becomes its length.
  splice(0, url_.scheme_end_, scheme, Component::Scheme);
  url_.special_ = is_special_scheme(scheme);
}

void UrlBuilder::remove_port() {
  splice(url_.host_end_, url_.pathname_start_ - url_.host_end_, {}, Component::Path);
  url_.port_.reset();
}

void UrlBuilder::replace_credentials(std::string_view username, std::string_view password) {
  // The text goes in as given; unlike write_credentials() nothing is percent-encoded here.
  std::string text(username);
  if (!password.empty()) {
    text.push_back(':');
    text.append(password);
  }
  if (!text.empty()) {
    text.push_back('@');
  }
  const std::size_t start = username_start();
  splice(start, url_.host_start_ - start, text, Component::Host);
  // username_end_ belongs to Credentials, which the splice does not shift, so it is set
  // afterwards.
  url_.username_end_ = static_cast<std::size_t>(start + username.size());
}

void UrlBuilder::remove_query() {
  // search_start_ stays and hash_start_ moves onto it, which makes the query null.
  splice(url_.search_start_, url_.hash_start_ - url_.search_start_, {}, Component::Fragment);
}

void UrlBuilder::remove_fragment() {
  // hash_start_ then equals the size, which marks a null fragment.
  url_.href_.resize(url_.hash_start_);
}

}  // namespace pexo::url::detail
