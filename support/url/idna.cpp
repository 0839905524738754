#include "url/idna.hpp"

#include <unicode/uidna.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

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

// Runs ICU's `convert` (ToASCII or ToUnicode) on `input`; nullopt when ICU fails.
template <typename Convert>
std::optional<std::string> run(const UIDNA* idna, std::string_view input, UIDNAInfo& info,
                               Convert convert) {
  if (input.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max() / 4)) {
    return std::nullopt;
  }
  std::string result(std::max<std::size_t>(input.size() * 2, 64), '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    info = UIDNAInfo{};
    info.size = static_cast<int16_t>(sizeof(UIDNAInfo));
    UErrorCode status = U_ZERO_ERROR;
    const int32_t written =
        convert(idna, input.data(), static_cast<int32_t>(input.size()), result.data(),
                static_cast<int32_t>(result.size()), &info, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR && attempt == 0) {
      result.resize(static_cast<std::size_t>(written));
      continue;
    }
    if (U_FAILURE(status) || written < 0) {
      return std::nullopt;
    }
    result.resize(static_cast<std::size_t>(written));
    return result;
  }
  return std::nullopt;
}

// UTS #46 without CheckHyphens still forbids a label that decodes to one
// starting with "xn--"; ICU 72 only reports it as a hyphen error, which is
// otherwise ignored here, so decode and look.
bool decodes_to_ace_prefix(const UIDNA* idna, std::string_view ascii) {
  UIDNAInfo info{};
  const std::optional<std::string> unicode = run(idna, ascii, info, uidna_nameToUnicodeUTF8);
  if (!unicode) {
    return true;
  }
  std::string_view rest = *unicode;
  for (;;) {
    if (rest.starts_with("xn--")) {
      return true;
    }
    const std::size_t dot = rest.find('.');
    if (dot == std::string_view::npos) {
      return false;
    }
    rest.remove_prefix(dot + 1);
  }
}

}  // namespace

bool domain_to_ascii(std::string_view domain, std::string& out) {
  const UIDNA* idna = converter();
  if (idna == nullptr) {
    return false;
  }
  UIDNAInfo info{};
  const std::optional<std::string> ascii = run(idna, domain, info, uidna_nameToASCII_UTF8);
  if (!ascii || ascii->empty() || (info.errors & ~kIgnored) != 0) {
    return false;
  }
  if ((info.errors & UIDNA_ERROR_HYPHEN_3_4) != 0 && decodes_to_ace_prefix(idna, *ascii)) {
    return false;
  }
  out.append(*ascii);
  return true;
}

}  // namespace pexo::url::detail
