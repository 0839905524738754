// The map every table of the permission data uses: ordered by key, byte by byte.
#pragma once

#include <functional>
#include <map>
#include <string>

namespace pexo::fw::acl {

// std::less<> on std::string compares through char_traits<char>, which orders
// by unsigned byte value with a prefix first; the transparent comparator lets
// lookups take a std::string_view without building a key.
template <typename T>
using OrderedMap = std::map<std::string, T, std::less<>>;

}  // namespace pexo::fw::acl
