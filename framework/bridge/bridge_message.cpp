#include "framework/bridge/bridge_message.hpp"

#include <optional>
#include <utility>
#include <vector>

namespace pexo::fw::bridge {
namespace {

using Json = nlohmann::json;

std::string dump(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Builds the arguments' value from parser events without recursion.
class ValueBuilder {
 public:
  // False once the value is complete.
  [[nodiscard]] bool open() const { return !stack_.empty(); }
  [[nodiscard]] std::size_t depth() const { return stack_.size(); }

  void scalar(Json value) { put(std::move(value)); }
  void start(Json container) { stack_.push_back(put(std::move(container))); }
  void end() { stack_.pop_back(); }
  void key(std::string& name) { pending_key_ = std::move(name); }

  [[nodiscard]] Json take() { return std::move(root_); }

 private:
  Json* put(Json value) {
    if (stack_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    Json& container = *stack_.back();
    if (container.is_array()) {
      container.push_back(std::move(value));
      return &container.back();
    }
    // A name given twice keeps its last value, as JSON.parse does.
    Json& slot = container[pending_key_];
    slot = std::move(value);
    return &slot;
  }

  Json root_;
  // The open containers. A container is only changed while it is the top, so
  // the pointers into its parents stay valid.
  std::vector<Json*> stack_;
  std::string pending_key_;
};

// Parser events for one message. Every handler returns false to stop the
// parser as soon as the outcome is decided.
class MessageReader {
 public:
  MessageReader(const BridgeKey& key, bool oversized) : key_(key), oversized_(oversized) {}

  [[nodiscard]] Message finish(bool parsed) {
    if (outcome_) return std::move(*outcome_);
    if (!parsed || !key_ok_) return Dropped{};
    if (!document_) return Malformed{"the message names no document"};
    if (!command_) {
      if (args_seen_) return Malformed{"the message has arguments but no command"};
      return Announcement{std::move(*document_)};
    }
    Json args = args_seen_ ? args_.take() : Json::object();
    return Call{std::move(*document_), std::move(*command_), std::move(args)};
  }

  // --- the parser's interface ---
  bool null() { return value(Json(nullptr)); }
  bool boolean(bool v) { return value(Json(v)); }
  bool number_integer(Json::number_integer_t v) { return value(Json(v)); }
  bool number_unsigned(Json::number_unsigned_t v) { return value(Json(v)); }
  bool number_float(Json::number_float_t v, const std::string& /*text*/) { return value(Json(v)); }
  bool string(std::string& v) {
    if (in_args()) return value(Json(std::move(v)));
    switch (member_) {
      case Member::key:
        if (!key_.matches(v)) return drop();
        key_ok_ = true;
        if (oversized_) {
          return malformed("the message is larger than " + std::to_string(max_message_size) +
                           " bytes");
        }
        return true;
      case Member::document:
        if (v.empty() || v.size() > max_document_id_size) {
          return malformed("the message's document id is not valid");
        }
        document_ = std::move(v);
        return true;
      case Member::command:
        command_ = std::move(v);
        return true;
      case Member::args:
        args_seen_ = true;
        args_.scalar(Json(std::move(v)));
        return true;
      case Member::none:
        break;
    }
    return drop();  // a bare string is no message
  }
  bool binary(Json::binary_t& /*v*/) { return drop(); }

  bool start_object(std::size_t /*elements*/) {
    if (in_args()) return open_container(Json::object());
    if (depth_ == 0) {
      depth_ = 1;
      return true;
    }
    return container_member(Json::object());
  }
  bool start_array(std::size_t /*elements*/) {
    if (in_args()) return open_container(Json::array());
    if (depth_ == 0) return drop();
    return container_member(Json::array());
  }
  bool end_object() {
    if (in_args()) return close_container();
    depth_ = 0;
    if (!key_ok_) return drop();  // "{}"
    return true;
  }
  bool end_array() { return close_container(); }

  bool key(std::string& name) {
    if (in_args()) {
      args_.key(name);
      return true;
    }
    if (!key_seen_) {
      // Anything but the key first is not a message of the page script.
      if (name != "key") return drop();
      key_seen_ = true;
      member_ = Member::key;
      return true;
    }
    Member next = Member::none;
    bool* seen = nullptr;
    if (name == "doc") {
      next = Member::document;
      seen = &doc_member_seen_;
    } else if (name == "cmd") {
      next = Member::command;
      seen = &cmd_member_seen_;
    } else if (name == "args") {
      next = Member::args;
      seen = &args_member_seen_;
    } else if (name == "key") {
      return malformed("the message has the member \"key\" twice");
    } else {
      return malformed("the message has an unknown member " + dump(Json(name)));
    }
    if (*seen) return malformed("the message has the member \"" + name + "\" twice");
    *seen = true;
    member_ = next;
    return true;
  }

  bool parse_error(std::size_t position, const std::string& /*token*/,
                   const nlohmann::detail::exception& /*error*/) {
    if (!key_ok_) return drop();
    return malformed("the message is not valid JSON (at byte " + std::to_string(position) + ")");
  }

 private:
  enum class Member { none, key, document, command, args };

  [[nodiscard]] bool in_args() const { return member_ == Member::args && args_.open(); }

  bool drop() {
    if (!outcome_) outcome_ = Dropped{};
    return false;
  }
  bool malformed(std::string reason) {
    if (!outcome_) outcome_ = Malformed{std::move(reason)};
    return false;
  }

  // A scalar value, at the message's level or inside the arguments.
  bool value(Json v) {
    if (in_args()) {
      args_.scalar(std::move(v));
      return true;
    }
    switch (member_) {
      case Member::key:
        return drop();
      case Member::document:
        return malformed("the message's document id is not a string");
      case Member::command:
        return malformed("the command name is not a string");
      case Member::args:
        args_seen_ = true;
        args_.scalar(std::move(v));
        return true;
      case Member::none:
        break;
    }
    return drop();
  }

  // An object or array as the value of a member of the message.
  bool container_member(Json container) {
    switch (member_) {
      case Member::key:
        return drop();
      case Member::document:
        return malformed("the message's document id is not a string");
      case Member::command:
        return malformed("the command name is not a string");
      case Member::args:
        args_seen_ = true;
        return open_container(std::move(container));
      case Member::none:
        break;
    }
    return drop();
  }

  bool open_container(Json container) {
    if (args_.depth() >= max_argument_depth) {
      return malformed("the arguments nest deeper than " + std::to_string(max_argument_depth) +
                       " levels");
    }
    args_.start(std::move(container));
    return true;
  }
  bool close_container() {
    args_.end();
    return true;
  }

  const BridgeKey& key_;
  bool oversized_;
  std::optional<Message> outcome_;
  int depth_ = 0;
  Member member_ = Member::none;
  bool key_seen_ = false;
  bool key_ok_ = false;
  bool doc_member_seen_ = false;
  bool cmd_member_seen_ = false;
  bool args_member_seen_ = false;
  bool args_seen_ = false;
  std::optional<std::string> document_;
  std::optional<std::string> command_;
  ValueBuilder args_;
};

// Whether `text` begins {"key":"KEY" with the application's key.
bool starts_with_key(std::string_view text, const BridgeKey& key) {
  constexpr std::string_view head = R"({"key":")";
  if (!text.starts_with(head)) return false;
  const std::string_view rest = text.substr(head.size(), 256);
  const std::size_t end = rest.find('"');
  return end != std::string_view::npos && key.matches(rest.substr(0, end));
}

}  // namespace

Message decode_message(std::string_view text, const BridgeKey& key) {
  const bool oversized = text.size() > max_message_size;
  // The page script writes its key first and exactly so; an oversized text
  // that does not is dropped before the parser reads all of it.
  if (oversized && !starts_with_key(text, key)) return Dropped{};
  MessageReader reader(key, oversized);
  bool parsed = false;
  try {
    parsed = Json::sax_parse(text.begin(), text.end(), &reader);
  } catch (...) {
    // The reader throws nothing itself; memory exhaustion is the one thing left.
    return Dropped{};
  }
  return reader.finish(parsed);
}

std::string encode_announcement(std::string_view key, std::string_view document) {
  std::string text = "{\"key\":";
  text += dump(Json(key));
  text += ",\"doc\":";
  text += dump(Json(document));
  text += '}';
  return text;
}

std::string encode_call(std::string_view key, std::string_view document, std::string_view command,
                        const nlohmann::json& args) {
  std::string text = encode_announcement(key, document);
  text.pop_back();
  text += ",\"cmd\":";
  text += dump(Json(command));
  text += ",\"args\":";
  text += dump(args);
  text += '}';
  return text;
}

}  // namespace pexo::fw::bridge
