/*
 * Tests PageDocuments, which binds the document ids a window announces to the address of that
 * window's latest commit. committed(window, url) records an address; announce(window, id) binds an
 * id to it and returns false when the window has committed nothing. address_of later gives that
 * binding, or null for an unknown pair. An id keeps its first address even when it is announced
 * again after a later commit, windows stay apart, forget drops a whole window, and only the newest
 * documents_kept bindings are kept.
 */
#include "framework/bridge/page_documents.hpp"

#include <gtest/gtest.h>

#include <string>

namespace pexo::fw::bridge {
namespace {

// Turns a missing binding into "(unknown)" so that lookups compare as plain strings.
std::string address(const PageDocuments& documents, std::uint64_t window, std::string_view id) {
  const auto found = documents.address_of(window, id);
  return found ? found->text : "(unknown)";
}

TEST(PageDocuments, BindsEachDocumentToTheCommitBeforeItOnce) {
  PageDocuments documents;
  EXPECT_FALSE(documents.announce(1, "early"));  // nothing committed yet
  EXPECT_EQ(address(documents, 1, "early"), "(unknown)");

  documents.committed(1, "http://localhost:3000/dashboard");
  EXPECT_TRUE(documents.announce(1, "a"));
  documents.committed(1, "http://localhost:4000/evil");
  // A call of the first document that arrives after the next commit is still its own.
  EXPECT_EQ(address(documents, 1, "a"), "http://localhost:3000/dashboard");
  EXPECT_TRUE(documents.announce(1, "b"));
  EXPECT_TRUE(documents.announce(1, "a"));  // an id never moves to a later address
  EXPECT_EQ(address(documents, 1, "a"), "http://localhost:3000/dashboard");
  EXPECT_EQ(address(documents, 1, "b"), "http://localhost:4000/evil");
  // Windows are apart.
  EXPECT_EQ(address(documents, 2, "a"), "(unknown)");
  ASSERT_NE(documents.address_of(1, "b"), nullptr);
  ASSERT_TRUE(documents.address_of(1, "b")->url);
  EXPECT_EQ(documents.address_of(1, "b")->url->host(), "localhost:4000");

  documents.forget(1);
  EXPECT_EQ(address(documents, 1, "b"), "(unknown)");
}

TEST(PageDocuments, KeepsTheLatestDocumentsAndAnAddressThatDoesNotParse) {
  PageDocuments documents;
  // An address that does not parse is still recorded and bound; only its parsed url is left empty.
  documents.committed(7, "not an address");
  ASSERT_TRUE(documents.announce(7, "odd"));
  ASSERT_NE(documents.address_of(7, "odd"), nullptr);
  EXPECT_FALSE(documents.address_of(7, "odd")->url);

  // Announcing documents_kept more ids evicts "odd". For "d15" to be found afterwards,
  // documents_kept must be at least 16.
  for (std::size_t i = 0; i < PageDocuments::documents_kept; ++i) {
    documents.committed(7, "https://app.pexo-ravude.com/" + std::to_string(i));
    ASSERT_TRUE(documents.announce(7, "d" + std::to_string(i)));
  }
  EXPECT_EQ(address(documents, 7, "odd"), "(unknown)");  // the oldest went
  EXPECT_EQ(address(documents, 7, "d0"), "https://app.pexo-ravude.com/0");
  EXPECT_EQ(address(documents, 7, "d15"), "https://app.pexo-ravude.com/15");
}

}  // namespace
}  // namespace pexo::fw::bridge
