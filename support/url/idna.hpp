// The URL Standard's domain to ASCII (UTS #46 ToASCII through ICU's C API).
#pragma once

#include <string>
#include <string_view>

namespace pexo::url::detail {

// Appends the ASCII form of the UTF-8 `domain` to `out`, with beStrict false:
// CheckHyphens, UseSTD3ASCIIRules, Transitional_Processing and VerifyDnsLength
// off, CheckBidi and CheckJoiners on. False for failure, including an empty
// result; `out` is then unchanged.
[[nodiscard]] bool domain_to_ascii(std::string_view domain, std::string& out);

}  // namespace pexo::url::detail
