#include "src/lib/commands/local_file_json.hpp"

#include <charconv>
#include <nlohmann/json.hpp>
#include <system_error>
#include <utility>

namespace pexo::commands {

namespace {

void append_decimal(std::string& out, std::uint64_t value) {
  char digits[24];
  const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
  (void)error;  // 24 characters hold every 64-bit value
  out.append(digits, end);
}

}  // namespace

std::string file_record_head(std::string_view name, std::uint64_t size) {
  std::string head = "{\"name\":";
  // The name is valid UTF-8 already; replacing only keeps dump() from throwing.
  head += nlohmann::json(name).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  head += ",\"size\":";
  append_decimal(head, size);
  head += ",\"base64\":\"";
  return head;
}

void write_file_record(std::string& out, std::string_view name, std::uint64_t size,
                       std::string_view base64) {
  const std::string head = file_record_head(name, size);
  out.reserve(out.size() + head.size() + base64.size() + file_record_tail.size());
  out.append(head).append(base64).append(file_record_tail);
}

void reply_file_record(FileReadOutcome outcome, fw::Reply& reply) {
  if (!outcome) {
    reply.reject(std::move(outcome.error()));
    return;
  }
  // The record's JSON text was built once while the file was encoded; it
  // goes to the page as it stands, never parsed or written again.
  reply.resolve_json_text(std::move(*outcome).take_json_text());
}

}  // namespace pexo::commands
