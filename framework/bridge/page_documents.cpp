/*
 * Ties the document ids a page announces to the address its webview last committed, per window.
 * committed must come before announce, address_of finds that address even after later commits, and
 * forget drops the window's state.
 */
#include "framework/bridge/page_documents.hpp"

#include <algorithm>
#include <utility>

namespace pexo::fw::bridge {

// Each commit gets its own shared record, so documents bound to earlier commits keep their own
// address; an address that does not parse leaves url empty.
void PageDocuments::committed(std::uint64_t window, std::string_view address) {
  auto commit = std::make_shared<CommittedAddress>();
  commit->text = std::string(address);
  if (auto parsed = url::Url::parse(address)) commit->url = std::move(*parsed);
  webviews_[window].last_commit = std::move(commit);
}

bool PageDocuments::announce(std::uint64_t window, std::string_view document) {
  const auto found = webviews_.find(window);
  if (found == webviews_.end() || !found->second.last_commit) return false;
  Webview& webview = found->second;
  const bool known = std::ranges::any_of(
      webview.documents, [&](const Known& entry) { return entry.document == document; });
  // Bound once: an id never moves to a later address.
  if (known) return true;
  // With 16 ids already held, a 17th evicts the oldest, whose later calls then find no address.
  if (webview.documents.size() == documents_kept) webview.documents.pop_front();
  webview.documents.push_back(Known{std::string(document), webview.last_commit});
  return true;
}

std::shared_ptr<const CommittedAddress> PageDocuments::address_of(std::uint64_t window,
                                                                  std::string_view document) const {
  const auto found = webviews_.find(window);
  if (found == webviews_.end()) return nullptr;
  for (const Known& entry : found->second.documents) {
    if (entry.document == document) return entry.address;
  }
  return nullptr;
}

void PageDocuments::forget(std::uint64_t window) {
  webviews_.erase(window);
}

}  // namespace pexo::fw::bridge
