#include "board/protocol/number_text.h"

#include <array>
#include <charconv>
#include <limits>
#include <system_error>

#include "board/protocol/ascii_text.h"

namespace pinwright {
namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

struct Signed {
  std::string_view rest;  // what follows the white space and the sign
  bool negative = false;
};

Signed SkipSpaceAndSign(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  Signed signedText;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    signedText.negative = text[i] == '-';
    ++i;
  }
  signedText.rest = text.substr(i);
  return signedText;
}

// The unsigned magnitude of the digits at the start of `digits` in `base`;
// nothing when no digit is there or the magnitude exceeds `limit`.
std::optional<uint64_t> Magnitude(std::string_view digits, int base, uint64_t limit) {
  uint64_t value = 0;
  const char* const first = digits.data();
  const auto [end, error] = std::from_chars(first, first + digits.size(), value, base);
  if (end == first || error != std::errc() || value > limit) return std::nullopt;
  return value;
}

// "0x" or "0X" and a hexadecimal digit; a fraction may also go on with "."
// and a digit ("0x.8"). An integer has no point, so "0x.8" is a zero.
bool HasHexPrefix(std::string_view text, bool fraction) {
  if (text.size() < 3 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) return false;
  if (HexDigitValue(text[2]) >= 0) return true;
  return fraction && text[2] == '.' && text.size() > 3 && HexDigitValue(text[3]) >= 0;
}

template <typename Int>
std::optional<Int> ParseSignedDecimal(std::string_view text) {
  const Signed s = SkipSpaceAndSign(text);
  // The magnitude of the most negative value is one more than the largest.
  const uint64_t limit =
      static_cast<uint64_t>(std::numeric_limits<Int>::max()) + (s.negative ? 1U : 0U);
  const auto magnitude = Magnitude(s.rest, 10, limit);
  if (!magnitude) return std::nullopt;
  // Two's-complement negation in unsigned arithmetic is defined for every value.
  const uint64_t bits = s.negative ? 0 - *magnitude : *magnitude;
  return static_cast<Int>(bits);
}

}  // namespace

std::optional<int32_t> ParseDecimal32(std::string_view text) {
  return ParseSignedDecimal<int32_t>(text);
}

std::optional<int64_t> ParseDecimal64(std::string_view text) {
  return ParseSignedDecimal<int64_t>(text);
}

std::optional<uint32_t> ParsePrefixed32(std::string_view text) {
  const Signed s = SkipSpaceAndSign(text);
  constexpr uint64_t kLimit = std::numeric_limits<uint32_t>::max();
  std::optional<uint64_t> magnitude;
  if (HasHexPrefix(s.rest, false)) {
    magnitude = Magnitude(s.rest.substr(2), 16, kLimit);
  } else if (!s.rest.empty() && s.rest[0] == '0') {
    // "0" alone, "0x" without a hexadecimal digit after it and "08" read as
    // zero followed by text that is ignored; octal digits are a number like
    // any other, refused past 32 bits.
    const std::string_view octal = s.rest.substr(1);
    const bool hasOctalDigit = !octal.empty() && octal[0] >= '0' && octal[0] <= '7';
    magnitude = hasOctalDigit ? Magnitude(octal, 8, kLimit) : std::optional<uint64_t>(0);
  } else {
    magnitude = Magnitude(s.rest, 10, kLimit);
  }
  if (!magnitude) return std::nullopt;
  const auto value = static_cast<uint32_t>(*magnitude);
  return s.negative ? static_cast<uint32_t>(0U - value) : value;
}

std::optional<double> ParseDouble(std::string_view text) {
  const Signed s = SkipSpaceAndSign(text);
  double value = 0.0;
  const char* first = s.rest.data();
  const char* const last = first + s.rest.size();
  // from_chars takes a "-" of its own, which would read "--1" as one.
  if (first != last && *first == '-') return std::nullopt;
  std::from_chars_result parsed{};
  if (HasHexPrefix(s.rest, true)) {
    parsed = std::from_chars(first + 2, last, value, std::chars_format::hex);
  } else {
    parsed = std::from_chars(first, last, value, std::chars_format::general);
  }
  if (parsed.ec == std::errc::result_out_of_range) return std::nullopt;
  if (parsed.ec != std::errc() || parsed.ptr == first) return std::nullopt;
  return s.negative ? -value : value;
}

std::string FormatDecimal(int64_t value) {
  std::array<char, 24> digits{};
  const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
  return std::string(digits.data(), end);
}

std::string FormatHexUpper(uint32_t value) {
  std::array<char, 8> digits{};
  const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value, 16).ptr;
  for (char* c = digits.data(); c != end; ++c) {
    if (*c >= 'a' && *c <= 'f') *c = static_cast<char>(*c - 'a' + 'A');
  }
  return std::string(digits.data(), end);
}

std::string FormatFixed6(double value) {
  // The largest double has 309 digits before the point.
  std::array<char, 400> digits{};
  const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value,
                                 std::chars_format::fixed, 6)
                       .ptr;
  return std::string(digits.data(), end);
}

}  // namespace pinwright
