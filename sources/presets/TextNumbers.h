#pragma once
// Number texts of preset files, read and written the same way in every locale.

#include <cstdint>
#include <string>
#include <string_view>

namespace xmls {

enum class NumberRead { Ok, NoNumber, OutOfRange };

/// Reads a 32-bit integer from the start of `text`: leading white space, an
/// optional sign, decimal digits; reading stops at the first other character
/// ("12abc" gives 12). `value` is set only when the result is Ok.
NumberRead readLeadingInt(std::string_view text, int32_t& value);

/// Reads a single-precision number from the start of `text`: leading white
/// space, an optional sign, a decimal number with an optional exponent; reading
/// stops at the first other character. An empty text reads as 0. Infinities,
/// NaN and values beyond single precision (in either direction) are OutOfRange.
NumberRead readLeadingFloat(std::string_view text, float& value);

/// `value` with six decimals, as printf's "%f" in the classic locale writes it
/// (1.220000, -0.500000).
std::string formatSixDecimals(double value);

/// True when `text` is well-formed UTF-8 without NUL bytes, overlong forms or
/// surrogates.
bool isValidUtf8(std::string_view text);

} // namespace xmls
