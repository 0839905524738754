// Runs a function on a short-lived thread with its own name and stack size, and joins it.
#pragma once

#include <cstddef>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace pexo::fw {

// A system call's failure, kept as its errno value.
struct SystemError {
  int code = 0;

  // The system's description, e.g. "Resource temporarily unavailable".
  [[nodiscard]] std::string message() const;
  // The debug form used in fatal reports, e.g.
  // SystemError { errno: 11, name: "EAGAIN", message: "Resource temporarily unavailable" }
  [[nodiscard]] std::string debug_text() const;
};

namespace detail {
[[nodiscard]] std::expected<void, SystemError> run_thread(std::string_view name,
                                                          std::size_t stack_bytes,
                                                          std::move_only_function<void()> body);
}  // namespace detail

// Creates a thread named `name` (cut to the system's 15 bytes) with a stack of
// `stack_bytes`, runs `body` on it and waits for it to end. Returns the body's
// result, or the error of the thread's creation (the body has not run then).
template <typename F>
[[nodiscard]] auto run_on_named_thread(std::string_view name, std::size_t stack_bytes, F&& body)
    -> std::expected<std::invoke_result_t<F>, SystemError> {
  using R = std::invoke_result_t<F>;
  if constexpr (std::is_void_v<R>) {
    return detail::run_thread(name, stack_bytes, std::forward<F>(body));
  } else {
    std::optional<R> result;
    auto started = detail::run_thread(name, stack_bytes,
                                      [&result, &body] { result.emplace(std::invoke(body)); });
    if (!started) return std::unexpected(started.error());
    return std::move(*result);
  }
}

}  // namespace pexo::fw
