// The messages the page script posts to the bridge, and their decoding under the limits that
// hostile input needs.
//
// A message is one JSON text whose first member is the bridge key:
//   {"key":KEY,"doc":DOCUMENT}                          a new document announces itself
//   {"key":KEY,"doc":DOCUMENT,"cmd":COMMAND,"args":ARGS} a call (ARGS any JSON value)
// The key comes first so that a message without it is dropped before the rest
// of it is read. DOCUMENT is the id the page script drew for its document.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <variant>

#include "framework/bridge/bridge_key.hpp"

namespace pexo::fw::bridge {

// A 50 MiB file travels as about 70 MB of Base64 text; anything much larger
// is refused before it is parsed.
inline constexpr std::size_t max_message_size = 128U * 1024U * 1024U;
// Arrays and objects inside the arguments, counting the arguments' own.
inline constexpr std::size_t max_argument_depth = 128;
inline constexpr std::size_t max_document_id_size = 64;

// No key, or a wrong one, or not a message of the page script at all: nothing
// is answered.
struct Dropped {
  friend bool operator==(const Dropped&, const Dropped&) = default;
};
// The right key, but the message cannot be served: the call is rejected with `reason`.
struct Malformed {
  std::string reason;
  friend bool operator==(const Malformed&, const Malformed&) = default;
};
struct Announcement {
  std::string document;
  friend bool operator==(const Announcement&, const Announcement&) = default;
};
struct Call {
  std::string document;
  std::string command;
  nlohmann::json args;  // an empty object when the message has none
  friend bool operator==(const Call&, const Call&) = default;
};
using Message = std::variant<Dropped, Malformed, Announcement, Call>;

// Never throws. Duplicate names inside the arguments keep the last value, as
// JSON.parse does; a duplicate member of the message itself is malformed.
[[nodiscard]] Message decode_message(std::string_view text, const BridgeKey& key);

// The texts the page script posts, for a backend that plays the page and for tests.
[[nodiscard]] std::string encode_announcement(std::string_view key, std::string_view document);
[[nodiscard]] std::string encode_call(std::string_view key, std::string_view document,
                                      std::string_view command, const nlohmann::json& args);

}  // namespace pexo::fw::bridge
