/*
 * Checks the protocol's text-to-number parsers and number formatters on edge cases. The decimal
 * parsers skip leading whitespace, take one optional sign and the digits right after it, and
 * ignore whatever follows. They answer nullopt when there are no digits or the value is out of
 * range. ParsePrefixed32 reads 0x and leading-zero prefixes and wraps a negated value into 32
 * bits, and ParseDouble accepts hex floats, infinities and NaN. Neither formatting nor ParseDouble
 * may follow the process locale.
 */
#include "board/protocol/number_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

namespace pinwright {
namespace {

TEST(NumberText, Decimal32) {
  // Only decimal digits count: "0x1F" stops at the x and gives 0, and "010" is ten. One past
  // either limit is refused, as is a sign not followed directly by a digit.
  const struct {
    const char* text;
    std::optional<int32_t> value;
  } cases[] = {{"12abc", 12},
               {" \t\n\r\v\f7", 7},
               {"+7", 7},
               {"-0", 0},
               {"010", 10},
               {"0x1F", 0},
               {"2147483647", 2147483647},
               {"-2147483648", std::numeric_limits<int32_t>::min()},
               {"2147483648", std::nullopt},
               {"-2147483649", std::nullopt},
               {"99999999999999999999999", std::nullopt},
               {"", std::nullopt},
               {"-", std::nullopt},
               {"+-1", std::nullopt},
               {"--1", std::nullopt},
               {"abc", std::nullopt},
               {"- 1", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(ParseDecimal32(c.text), c.value) << '"' << c.text << '"';
}

TEST(NumberText, Decimal64) {
  EXPECT_EQ(ParseDecimal64("9223372036854775807"), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(ParseDecimal64("-9223372036854775808"), std::numeric_limits<int64_t>::min());
  // The 64-bit parser keeps the same rules at its own limits: one past the maximum is refused.
  EXPECT_EQ(ParseDecimal64("9223372036854775808"), std::nullopt);
  EXPECT_EQ(ParseDecimal64(" -12x"), -12);
}

TEST(NumberText, Prefixed32) {
  // A leading 0 reads octal, so "08" stops at the 8 and gives 0, and "0x" with no hex digit gives
  // the 0 alone. A negative value wraps modulo 2^32: "-1" is 0xFFFFFFFF and "-4294967295" is 1.
  // The range check applies to the magnitude, so octal 040000000000, which is 2^32, is refused
  // with or without a sign.
  const struct {
    const char* text;
    std::optional<uint32_t> value;
  } cases[] = {{"0x1F", 0x1F},
               {" +0X10z", 0x10},
               {"010", 8},
               {"08", 0},
               {"0", 0},
               {"0x", 0},
               {"0xg", 0},
               {"0x.8", 0},
               {"-1", 0xFFFFFFFF},
               {"-0x10", 0xFFFFFFF0},
               {"4294967295", 0xFFFFFFFF},
               {"4294967296", std::nullopt},
               {"-4294967295", 1},
               {"0x100000000", std::nullopt},
               {"037777777777", 0xFFFFFFFF},
               {"-037777777777", 1},
               {"040000000000", std::nullopt},
               {"-040000000000", std::nullopt},
               {"02000000000000000000000", std::nullopt},
               {"00000000000000000000017", 15},
               {"", std::nullopt},
               {"x1", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(ParsePrefixed32(c.text), c.value) << '"' << c.text << '"';
}

TEST(NumberText, Double) {
  // "0x1.8p1" is 1.5 x 2^1 = 3. A comma ends the number, and an exponent marker with no digits
  // after it is dropped.
  const struct {
    const char* text;
    double value;
  } cases[] = {{"0.5", 0.5}, {" +1.5e3x", 1500.0}, {".5", 0.5},       {"5.", 5.0},
               {"-2", -2.0}, {"0x1.8p1", 3.0},     {"0x", 0.0},       {"0x.8", 0.5},
               {"1,5", 1.0}, {"1e", 1.0},          {"-0.5e-1", -0.05}};
  for (const auto& c : cases) {
    const auto parsed = ParseDouble(c.text);
    ASSERT_TRUE(parsed) << '"' << c.text << '"';
    EXPECT_DOUBLE_EQ(*parsed, c.value) << '"' << c.text << '"';
  }
  EXPECT_TRUE(std::isinf(*ParseDouble("inf")));
  EXPECT_LT(*ParseDouble("-Infinity"), 0.0);
  EXPECT_TRUE(std::isnan(*ParseDouble("NaN")));
  // An overflow to infinity is refused, unlike the spelled-out infinity accepted above.
  for (const char* refused : {"", "abc", "--1", "+-1", "1e999", "-1e999", "."}) {
    EXPECT_EQ(ParseDouble(refused), std::nullopt) << '"' << refused << '"';
  }
}

TEST(NumberText, Formatting) {
  // Fixed format always has six decimals and no exponent, even for 1e20; hex has no leading zeros
  // and gives "0" for zero.
  EXPECT_EQ(FormatDecimal(std::numeric_limits<int64_t>::min()), "-9223372036854775808");
  EXPECT_EQ(FormatDecimal(0), "0");
  EXPECT_EQ(FormatFixed6(2.00391), "2.003910");
  EXPECT_EQ(FormatFixed6(-0.5), "-0.500000");
  EXPECT_EQ(FormatFixed6(1e20), "100000000000000000000.000000");
  EXPECT_EQ(FormatHexUpper(0), "0");
  EXPECT_EQ(FormatHexUpper(0x0A), "A");
  EXPECT_EQ(FormatHexUpper(0xDEADBEEF), "DEADBEEF");
}

// A host that runs with a comma as its decimal point must not change a thing.
TEST(NumberText, IgnoresTheProcessLocale) {
  // When neither locale is installed the test skips before anything is changed.
  if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr &&
      std::setlocale(LC_ALL, "fr_FR.UTF-8") == nullptr) {
    GTEST_SKIP() << "no locale with a decimal comma is installed";
  }
  EXPECT_EQ(FormatFixed6(0.5), "0.500000");
  EXPECT_DOUBLE_EQ(*ParseDouble("0.25"), 0.25);
  // Resets the locale for the tests that follow; failed EXPECTs above do not return early, so this
  // is always reached.
  std::setlocale(LC_ALL, "C");
}

}  // namespace
}  // namespace pinwright
