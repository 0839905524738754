#include "framework/core/named_thread.hpp"

#include <pthread.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "framework/core/fatal.hpp"

namespace pexo::fw {
namespace {

// The system keeps 15 bytes of a thread's name.
constexpr std::size_t max_name_bytes = 15;

struct ThreadStart {
  std::string name;
  std::move_only_function<void()> body;
};

void* thread_main(void* argument) {
  auto* start = static_cast<ThreadStart*>(argument);
  pthread_setname_np(pthread_self(), start->name.c_str());
  start->body();
  return nullptr;
}

}  // namespace

std::string SystemError::message() const {
  std::array<char, 256> buffer{};
  // GNU strerror_r returns the text, which need not be in the buffer.
  return strerror_r(code, buffer.data(), buffer.size());
}

std::string SystemError::debug_text() const {
  const char* name = strerrorname_np(code);
  std::string text = "SystemError { errno: " + std::to_string(code);
  if (name != nullptr) text += std::string(", name: \"") + name + "\"";
  text += ", message: \"" + message() + "\" }";
  return text;
}

std::expected<void, SystemError> detail::run_thread(std::string_view name, std::size_t stack_bytes,
                                                    std::move_only_function<void()> body) {
  // Cut at a character boundary: a name ending inside a UTF-8 sequence is refused.
  std::size_t cut = std::min(name.size(), max_name_bytes);
  while (cut > 0 && cut < name.size() && (static_cast<unsigned char>(name[cut]) & 0xC0U) == 0x80U) {
    --cut;
  }
  ThreadStart start{std::string(name.substr(0, cut)), std::move(body)};

  pthread_attr_t attributes;
  if (const int error = pthread_attr_init(&attributes); error != 0) {
    return std::unexpected(SystemError{error});
  }
  const auto destroy =
      std::unique_ptr<pthread_attr_t, int (*)(pthread_attr_t*)>(&attributes, pthread_attr_destroy);
  if (const int error = pthread_attr_setstacksize(&attributes, stack_bytes); error != 0) {
    return std::unexpected(SystemError{error});
  }
  pthread_t thread{};
  if (const int error = pthread_create(&thread, &attributes, thread_main, &start); error != 0) {
    return std::unexpected(SystemError{error});
  }
  // `start` lives on this stack: the thread must have ended before we return.
  if (const int error = pthread_join(thread, nullptr); error != 0) {
    fatal("joining a named thread failed: " + SystemError{error}.debug_text());
  }
  return {};
}

}  // namespace pexo::fw
