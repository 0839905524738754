/*
 * Compiles an ECMAScript pattern by first translating it to PCRE2 syntax, then compiling it with
 * PCRE2 anchored at both ends and attaching a match context that caps steps, depth and heap. Each
 * ECMAScript group i is looked up under the name "g" followed by i and mapped to its PCRE2 group
 * number. Matching uses a per-thread match data block sized for the largest pattern seen, and
 * copies the mapped ovector pairs into the caller's captures.
 */
#include "regex/regex.hpp"

// Must be defined before including pcre2.h; it selects the 8-bit code unit API that the UTF-8
// subjects and patterns here need.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <array>
#include <cstdint>
#include <utility>

#include "regex/ecmascript_translator.hpp"

namespace pexo::regex {
namespace {

// Bounds for one match: enough for any URL component, small enough that a
// catastrophic pattern gives up within milliseconds.
constexpr std::uint32_t kMatchLimit = 1'000'000;
constexpr std::uint32_t kDepthLimit = 100'000;
// pcre2_set_heap_limit takes kibibytes, so this is 64 * 1024 KiB, i.e. 64 MiB.
constexpr std::uint32_t kHeapLimitKiB = 64 * 1024;

// Each deleter lets a unique_ptr release a PCRE2 object through that object's own free function.
struct CodeDeleter {
  void operator()(pcre2_code* code) const noexcept { pcre2_code_free(code); }
};
struct CompileContextDeleter {
  void operator()(pcre2_compile_context* context) const noexcept {
    pcre2_compile_context_free(context);
  }
};
struct MatchContextDeleter {
  void operator()(pcre2_match_context* context) const noexcept {
    pcre2_match_context_free(context);
  }
};
struct MatchDataDeleter {
  void operator()(pcre2_match_data* data) const noexcept { pcre2_match_data_free(data); }
};

// Match data for this thread, grown to the largest pattern seen, so that a
// match allocates nothing in the steady state and patterns may be shared.
pcre2_match_data* thread_match_data(std::size_t pairs) noexcept {
  thread_local std::unique_ptr<pcre2_match_data, MatchDataDeleter> data;
  thread_local std::size_t capacity = 0;
  // The block only grows. If creation fails, the old block is already gone, capacity drops to 0
  // and null is returned, so the next call tries again.
  if (capacity < pairs) {
    data.reset(pcre2_match_data_create(static_cast<std::uint32_t>(pairs), nullptr));
    capacity = data ? pairs : 0;
  }
  return data.get();
}

std::string pcre2_message(int code) {
  std::array<PCRE2_UCHAR, 256> buffer{};
  // A negative length means the code is unknown or the message did not fit, so the numeric code is
  // reported instead.
  const int length = pcre2_get_error_message(code, buffer.data(), buffer.size());
  if (length < 0) return "error " + std::to_string(code);
  return std::string(reinterpret_cast<const char*>(buffer.data()),
                     static_cast<std::size_t>(length));
}

}  // namespace

// The maps from ECMAScript group numbers to PCRE2 numbers are needed because the translation may
// add groups of its own.
struct Regex::Compiled {
  std::unique_ptr<pcre2_code, CodeDeleter> code;
  std::unique_ptr<pcre2_match_context, MatchContextDeleter> context;
  std::size_t captures = 0;                  // ECMAScript's groups
  std::vector<std::uint32_t> group_numbers;  // PCRE2's number for each of them
  std::size_t pcre2_groups = 0;              // theirs and the translation's helpers
};

Regex::Regex(std::unique_ptr<Compiled> compiled) noexcept : compiled_(std::move(compiled)) {}
Regex::Regex(Regex&&) noexcept = default;
Regex& Regex::operator=(Regex&&) noexcept = default;
Regex::~Regex() = default;

std::expected<Regex, Error> Regex::compile(std::string_view pattern, Flags flags) {
  std::expected<Translation, Error> translation = translate_ecmascript(pattern);
  if (!translation) return std::unexpected(translation.error());

  // The two anchoring options make every match cover the whole input. MATCH_UNSET_BACKREF lets a
  // backreference to an unset group match the empty string, as in ECMAScript.
  std::uint32_t options = PCRE2_UTF | PCRE2_MATCH_UNSET_BACKREF | PCRE2_NEVER_BACKSLASH_C |
                          PCRE2_ANCHORED | PCRE2_ENDANCHORED;
  if (flags.ignore_case) options |= PCRE2_CASELESS;

  std::unique_ptr<pcre2_compile_context, CompileContextDeleter> compile_context(
      pcre2_compile_context_create(nullptr));
  if (!compile_context)
    return std::unexpected(Error{"out of memory compiling a regular expression"});

  int error_code = 0;
  PCRE2_SIZE error_offset = 0;
  const std::string& translated = translation->pcre2_pattern;
  std::unique_ptr<pcre2_code, CodeDeleter> code(
      pcre2_compile(reinterpret_cast<PCRE2_SPTR>(translated.c_str()), translated.size(), options,
                    &error_code, &error_offset, compile_context.get()));
  if (!code) {
    return std::unexpected(Error{"invalid regular expression: " + pcre2_message(error_code)});
  }
  // Without JIT support (or memory for it) matching falls back to the interpreter.
  (void)pcre2_jit_compile(code.get(), PCRE2_JIT_COMPLETE);

  std::unique_ptr<pcre2_match_context, MatchContextDeleter> context(
      pcre2_match_context_create(nullptr));
  if (!context) return std::unexpected(Error{"out of memory compiling a regular expression"});
  pcre2_set_match_limit(context.get(), kMatchLimit);
  pcre2_set_depth_limit(context.get(), kDepthLimit);
  pcre2_set_heap_limit(context.get(), kHeapLimitKiB);

  auto compiled = std::make_unique<Compiled>();
  std::uint32_t pcre2_groups = 0;
  // This count includes any helper groups the translation added, so it can exceed capture_count;
  // match data is sized from it.
  pcre2_pattern_info(code.get(), PCRE2_INFO_CAPTURECOUNT, &pcre2_groups);
  compiled->pcre2_groups = pcre2_groups;
  // For example, if a helper group comes before ECMAScript group 1, then "g1" resolves to PCRE2
  // number 2. A name that cannot be found fails the whole compile.
  for (std::size_t i = 1; i <= translation->capture_count; ++i) {
    const std::string name = "g" + std::to_string(i);
    const int number =
        pcre2_substring_number_from_name(code.get(), reinterpret_cast<PCRE2_SPTR>(name.c_str()));
    if (number <= 0)
      return std::unexpected(Error{"invalid regular expression: lost group " + name});
    compiled->group_numbers.push_back(static_cast<std::uint32_t>(number));
  }
  // Ownership moves into Compiled only after every check passes, so an early return frees code and
  // context.
  compiled->code = std::move(code);
  compiled->context = std::move(context);
  compiled->captures = translation->capture_count;
  return Regex(std::move(compiled));
}

std::size_t Regex::capture_count() const noexcept {
  return compiled_->captures;
}

bool Regex::matches(std::string_view input) const noexcept {
  return match(input, {});
}

bool Regex::match(std::string_view input, std::span<Capture> groups) const noexcept {
  // Cleared first so that a failed match leaves no captures from an earlier call.
  for (Capture& group : groups) group.reset();
  // The extra pair holds the whole match, which PCRE2 stores as pair 0.
  pcre2_match_data* data = thread_match_data(compiled_->pcre2_groups + 1);
  if (data == nullptr) return false;
  // An empty string_view may have a null data pointer, so a literal gives PCRE2 a non-null
  // subject.
  const auto* subject = reinterpret_cast<PCRE2_SPTR>(input.empty() ? "" : input.data());
  int result = pcre2_match(compiled_->code.get(), subject, input.size(), 0, 0, data,
                           compiled_->context.get());
  // Only exhaustion of the JIT stack is retried; other errors stay as they are.
  if (result == PCRE2_ERROR_JIT_STACKLIMIT) {
    // The interpreter keeps its backtracking state on the heap, within the limits.
    result = pcre2_match(compiled_->code.get(), subject, input.size(), 0, PCRE2_NO_JIT, data,
                         compiled_->context.get());
  }
  // Errors (limits reached, invalid UTF-8) count as no match.
  if (result <= 0) return false;
  const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
  // A positive result is one more than the highest pair that was set. Pairs at or beyond it are
  // skipped, because the per-thread block may still hold values from other patterns.
  const auto set_pairs = static_cast<std::size_t>(result);
  for (std::size_t i = 0; i < groups.size() && i < compiled_->captures; ++i) {
    const std::size_t number = compiled_->group_numbers[i];
    if (number >= set_pairs) continue;
    const PCRE2_SIZE start = ovector[2 * number];
    const PCRE2_SIZE end = ovector[2 * number + 1];
    // Groups that took no part in the match hold PCRE2_UNSET and stay none.
    if (start != PCRE2_UNSET) groups[i] = input.substr(start, end - start);
  }
  return true;
}

std::optional<std::vector<Capture>> Regex::exec(std::string_view input) const {
  // Sized to the ECMAScript groups, so every capture has a slot.
  std::vector<Capture> groups(compiled_->captures);
  if (!match(input, groups)) return std::nullopt;
  return groups;
}

}  // namespace pexo::regex
