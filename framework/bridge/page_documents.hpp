// Which document of a webview made a call, and the address that document was committed at.
//
// The origin of a call must be that of the document that made it, even when
// the call arrives after the webview has committed the next page (a page may
// call and navigate at once, and with a process swap the two reach us on
// different channels). So every document announces itself from the page
// script at document start, before any script of the page runs; the id it
// drew is bound to the address committed last, once, and every call names its
// document's id. The announcement comes through the same channel as the
// document's own navigation requests, so it is bound before any navigation
// the document starts can commit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "url/url.hpp"

namespace pexo::fw::bridge {

struct CommittedAddress {
  std::string text;             // as the webview reported it
  std::optional<url::Url> url;  // none when it does not parse
};

// Main thread only.
class PageDocuments {
 public:
  // Documents remembered per webview; a page restored from the back-forward
  // cache is found again as long as it is among them.
  static constexpr std::size_t documents_kept = 16;

  // The webview of `window` committed a new document at `address`.
  void committed(std::uint64_t window, std::string_view address);

  // A document announced itself. It belongs to the last commit; an id seen
  // before keeps its first address. False (nothing bound) before any commit.
  bool announce(std::uint64_t window, std::string_view document);

  // The address the document was committed at, or null when it is unknown.
  [[nodiscard]] std::shared_ptr<const CommittedAddress> address_of(std::uint64_t window,
                                                                   std::string_view document) const;

  // The window has gone.
  void forget(std::uint64_t window);

 private:
  struct Known {
    std::string document;
    std::shared_ptr<const CommittedAddress> address;
  };
  struct Webview {
    std::shared_ptr<const CommittedAddress> last_commit;
    std::deque<Known> documents;  // oldest first
  };
  std::map<std::uint64_t, Webview> webviews_;
};

}  // namespace pexo::fw::bridge
