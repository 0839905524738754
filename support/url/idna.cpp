#include "url/idna.hpp"

#include <unicode/uidna.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace pexo::url::detail {
namespace {

// Owns the one UTS #46 converter; ICU documents it as immutable and safe to
// share between threads.
class Uts46 {
 public:
  Uts46() noexcept {
    UErrorCode status = U_ZERO_ERROR;
    converter_ =
        uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII |
                            UIDNA_NONTRANSITIONAL_TO_UNICODE,
                        &status);
    if (U_FAILURE(status)) {
      converter_ = nullptr;
    }
  }
  ~Uts46() {
    if (converter_ != nullptr) {
      uidna_close(converter_);
    }
  }
  Uts46(const Uts46&) = delete;
  Uts46& operator=(const Uts46&) = delete;

  [[nodiscard]] const UIDNA* get() const noexcept { return converter_; }

 private:
  UIDNA* converter_ = nullptr;
};

const UIDNA* converter() noexcept {
  static const Uts46 instance;
  return instance.get();
}

// ICU always checks hyphens and DNS lengths; with CheckHyphens and
// VerifyDnsLength off those reports are not failures.
constexpr std::uint32_t kIgnored = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                   UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                   UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

// Runs ToASCII into `out`; false when ICU itself fails or reports an error we keep.
bool to_ascii(const UIDNA* idna, std::string_view domain, std::string& out) {
  if (domain.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max() / 4)) {
    return false;
  }
  const auto length = static_cast<int32_t>(domain.size());
  std::array<char, 256> stack{};
  UIDNAInfo info{};
  info.size = static_cast<int16_t>(sizeof(UIDNAInfo));
  UErrorCode status = U_ZERO_ERROR;
  int32_t written = uidna_nameToASCII_UTF8(idna, domain.data(), length, stack.data(),
                                           static_cast<int32_t>(stack.size()), &info, &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    std::string heap(static_cast<std::size_t>(written), '\0');
    status = U_ZERO_ERROR;
    info = UIDNAInfo{};
    info.size = static_cast<int16_t>(sizeof(UIDNAInfo));
    written = uidna_nameToASCII_UTF8(idna, domain.data(), length, heap.data(),
                                     static_cast<int32_t>(heap.size()), &info, &status);
    if (U_FAILURE(status) || (info.errors & ~kIgnored) != 0 || written <= 0) {
      return false;
    }
    out.append(heap.data(), static_cast<std::size_t>(written));
    return true;
  }
  if (U_FAILURE(status) || (info.errors & ~kIgnored) != 0 || written <= 0) {
    return false;
  }
  out.append(stack.data(), static_cast<std::size_t>(written));
  return true;
}

}  // namespace

bool domain_to_ascii(std::string_view domain, std::string& out) {
  const UIDNA* idna = converter();
  if (idna == nullptr) {
    return false;
  }
  return to_ascii(idna, domain, out);
}

}  // namespace pexo::url::detail
