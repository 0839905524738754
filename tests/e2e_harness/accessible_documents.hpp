// Reads the web documents a process shows through its accessibility tree
// (AT-SPI): the way to see a page that cannot report back by itself.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace pexo::e2e {

struct DocumentView {
  std::string uri;    // the document's address
  std::string title;  // its <title>
  std::string text;   // the text of its accessible descendants, joined by "\n"
};

class AccessibleDocuments {
 public:
  // Connects to the accessibility bus behind the session bus at `bus_address`.
  // One per process: the AT-SPI client library keeps process-wide state.
  explicit AccessibleDocuments(const std::string& bus_address);
  AccessibleDocuments(const AccessibleDocuments&) = delete;
  AccessibleDocuments& operator=(const AccessibleDocuments&) = delete;
  ~AccessibleDocuments();

  // The web documents of the applications whose process is `pid`, now.
  [[nodiscard]] std::vector<DocumentView> of(pid_t pid) const;
};

}  // namespace pexo::e2e
