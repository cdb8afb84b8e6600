// Numbers in the texts the host passes and the board answers, read and
// written the same way whatever locale the host process has set.
//
// Every reader skips leading white space (blank, tab, LF, CR, VT, FF), takes
// an optional "+" or "-", then the longest number that the text starts with;
// whatever follows is ignored ("12abc" is 12). No number at all, or one
// outside the reader's range, answers nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pinwright {

// Decimal digits (leading zeros are decimal: "010" is ten), signed 32-bit.
std::optional<int32_t> ParseDecimal32(std::string_view text);
// Decimal digits, signed 64-bit.
std::optional<int64_t> ParseDecimal64(std::string_view text);
// "0x"/"0X" and hexadecimal digits, else "0" and octal digits, else decimal
// digits; the magnitude must fit 32 unsigned bits, and "-" negates it
// modulo 2^32 ("-1" is FFFFFFFF).
std::optional<uint32_t> ParsePrefixed32(std::string_view text);
// A decimal fraction with an optional exponent, a hexadecimal fraction
// ("0x1.8p1"), or the words inf, infinity and nan in any case. "." is the
// only decimal point. A finite number too large or too small for a double
// answers nothing.
std::optional<double> ParseDouble(std::string_view text);

// The plain decimal form: "-" for negatives, no "+", no leading zeros.
std::string FormatDecimal(int64_t value);
// Upper-case hexadecimal digits, no prefix, no leading zeros: "0", "A", "FF".
std::string FormatHexUpper(uint32_t value);
// Fixed notation with six decimals, as printf's "%f": "2.003910".
std::string FormatFixed6(double value);

}  // namespace pinwright
