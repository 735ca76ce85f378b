/*
 * Pins how single-precision numbers become text and how text becomes numbers. Tables cover plain
 * text, picture fields and the scan grammar, with expected strings that follow from the float's
 * exact binary value. Further tests cover rounding to whole numbers and the failures of checked
 * arithmetic. The last test feeds random floats and random typed text to the shared invariants,
 * which tie printing and scanning together.
 */
#include "core/number_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/control.h"
#include "number_text_invariants.h"

namespace kl {
namespace {

struct TextCase {
  float value;
  std::string text;
};

TEST(NumberToText, PlainForms) {
  // The first place holds the sign, a blank for zero and above, and a fraction has no zero before
  // its point. 0.00000015 would need a last digit at 10^-8, so it turns exponential, while
  // 0.0000001 still fits the fixed form.
  const std::vector<TextCase> cases = {
      {0.0f, " 0"},
      {5000.0f, " 5000"},
      {1850.0f, " 1850"},
      {-3.0f, "-3"},
      {0.5f, " .5"},
      {-0.5f, "-.5"},
      {0.001f, " .001"},
      {3.14159265f, " 3.141593"},
      {1234567.0f, " 1234567"},
      {12345678.0f, " 1.234568E+07"},
      {10000000.0f, " 1E+07"},
      {0.00000001f, " 1E-08"},
      // Fixed form holds down to a last digit at 10^-7 and up to 7 digits.
      {0.0000001f, " .0000001"},
      {0.00000015f, " 1.5E-07"},
      {-1234.5f, "-1234.5"},
      {100.25f, " 100.25"},
      {1e20f, " 1E+20"},
      {-2.5e-20f, "-2.5E-20"},
      {std::numeric_limits<float>::max(), " 3.402823E+38"},
      {std::numeric_limits<float>::denorm_min(), " 1.401298E-45"},
      // Whole numbers above 2^24: the float's own value, then 7 digits.
      {123456789.0f, " 1.234568E+08"},
      {16777217.0f, " 1.677722E+07"},
  };
  for (const auto& c : cases) EXPECT_EQ(numberToText(c.value), c.text) << c.value;
}

TEST(NumberToText, ExactTiesRoundHalfUpOnTheMagnitude) {
  // Rounding to even would turn 1234566.5 into 1234566; here it becomes 1234567, and the negative
  // value mirrors it.
  const std::vector<TextCase> cases = {
      {1234566.5f, " 1234567"}, {-1234566.5f, "-1234567"}, {1234567.5f, " 1234568"},
      {9999999.5f, " 1E+07"},   {-9999999.5f, "-1E+07"},   {8388607.5f, " 8388608"},
  };
  for (const auto& c : cases) EXPECT_EQ(numberToText(c.value), c.text) << c.value;
}

TEST(NumberToText, DigitsComeFromTheBinaryValueNotFromShortestText) {
  // 0.3f is 0.300000011920928955078125: seven digits give .3.
  EXPECT_EQ(numberToText(0.3f), " .3");
  // 1/3 in float is 0.3333333432674407958984375.
  EXPECT_EQ(numberToText(1.0f / 3.0f), " .3333333");
  // 2/3 in float is 0.666666686534881591796875.
  EXPECT_EQ(numberToText(2.0f / 3.0f), " .6666667");
}

struct PictureCase {
  std::string picture;
  float value;
  std::string text;
};

TEST(PictureText, NumericFields) {
  // A minus sign takes one place of the field, so -99999 just fills six while -999999 overflows
  // and gets a leading percent sign. A negative value that rounds to zero keeps its sign, as in
  // -0.4. Digits come from the stored float: 123456789 is held as 123456792. In the last case
  // 9999.5E+07 rounds to five digits where four fit, and so becomes 1000E+08.
  const std::vector<PictureCase> cases = {
      {"######", 0.0f, "     0"},
      {"######", -5.0f, "    -5"},
      {"######", 999999.0f, "999999"},
      {"######", 1000000.0f, "%1000000"},
      {"######", -999999.0f, "%-999999"},
      {"######", -99999.0f, "-99999"},
      {"######", -0.4f, "    -0"},
      {"######", 0.4f, "     0"},
      {"######", 2.5f, "     3"},
      {"######", 0.5f, "     1"},
      {"######", -0.5f, "    -1"},
      {"######", -2.5f, "    -3"},
      {"######", 123456789.0f, "%123456792"},
      {"#####", 99999.0f, "99999"},
      {"#####", 100000.0f, "%100000"},
      {"#####", 1234567890.0f, "% 1235E+06"},
      {"#####", -1234567890.0f, "%-1235E+06"},
      {"$######.##", 0.0f, "$     0.00"},
      {"$######.##", 15000.0f, "$ 15000.00"},
      {"$######.##", 12.345f, "$    12.35"},
      {"$######.##", 99.995f, "$   100.00"},
      {"$######.##", 1234567.0f, "$%1234567.00"},
      {"$######.##", 1000000.0f, "$%1000000.00"},
      {"$######.##", 0.5f, "$     0.50"},
      {"$######.##", 0.125f, "$     0.13"},
      {"$######.##", -0.125f, "$    -0.13"},
      {"$######.##", -0.001f, "$    -0.00"},
      {"$######.##", 1e15f, "$% 10000.00E+11"},
      {"$##########", 5000.0f, "$      5000"},
      {"$##########", -1000000.0f, "$  -1000000"},
      {"$##########", 10000000000.0f, "$%10000000000"},
      {"$##########", 1e20f, "$% 100000002E+12"},
      {"HOLD:#####", 50.0f, "HOLD:   50"},
      {"HOLD:#####", -5.0f, "HOLD:   -5"},
      // The exponential fallback rounds too, and may carry into the exponent.
      {"#####", 99995000000.0f, "% 1000E+08"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pictureText(c.picture, c.value), c.text) << c.picture << " " << c.value;
  }
}

TEST(PictureText, OverflowBoundaryBetweenWholeAndExponential) {
  // Excess 4 still shows the whole number; excess 5 switches to the fitted form.
  EXPECT_EQ(pictureText("######", 1234567890.0f), "%1234567936");
  // Eleven digits in a field of six are 5 too many. One place goes to the sign, which leaves five
  // digits: 10000 and E+06.
  EXPECT_EQ(pictureText("######", 10000000000.0f), "% 10000E+06");
  // The five digits 99999.997952 round up to 100000, one too many, so the exponent grows from 6 to
  // 7.
  EXPECT_EQ(pictureText("######", 99999997952.0f), "% 10000E+07");
  // 999999999 is 1E+09 in single precision: ten digits, excess 5.
  EXPECT_EQ(pictureText("#####", 999999999.0f), "% 1000E+06");
}

struct TextPictureCase {
  std::string picture;
  std::string value;
  std::string text;
};

TEST(PictureText, TextFields) {
  const std::string millionaire = "    YOU'RE A MILLIONAIRE \\          \\ ";
  // A text field is as wide as its two backslashes and the blanks between them: 7 blanks make 9
  // places. The value is set at the left, padded with blanks or cut, and the characters around the
  // field are copied.
  const std::vector<TextPictureCase> cases = {
      {"\\       \\", "HONGKONG", "HONGKONG "},
      {"\\       \\", "AT SEA", "AT SEA   "},
      {"\\       \\", "MANILA BAY AREA", "MANILA BA"},
      {"\\       \\", "", "         "},
      {millionaire, "CAPTAIN", "    YOU'RE A MILLIONAIRE CAPTAIN      "},
      {millionaire, "A VERY LONG NAME INDEED", "    YOU'RE A MILLIONAIRE A VERY LONG  "},
      {"\\\\", "XYZ", "XY"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pictureText(c.picture, c.value), c.text) << c.picture << " " << c.value;
  }
}

struct ScanCase {
  std::string text;
  float number;
  std::string rest;
};

TEST(ScanNumber, Grammar) {
  // Blanks are skipped even inside a number, and one type mark (%, ! or #) is consumed with the
  // blanks after it. A comma ends the number. When no number is found, the rest is the whole text,
  // leading blanks included. A bare & means octal, so &18 stops at the 8. 16777217 lies midway
  // between two floats and goes to the even one, 16777216.
  const std::vector<ScanCase> cases = {
      {"  12  ", 12.0f, ""},
      {"1 2", 12.0f, ""},
      {".5", 0.5f, ""},
      {"1e3", 1000.0f, ""},
      {"1D3", 1000.0f, ""},
      {"1d3", 1000.0f, ""},
      {"1E+3", 1000.0f, ""},
      {"25E-2", 0.25f, ""},
      {"-5", -5.0f, ""},
      {"+5", 5.0f, ""},
      {"- 5", -5.0f, ""},
      {"12abc", 12.0f, "abc"},
      {"12  abc", 12.0f, "abc"},
      {"1,000", 1.0f, ",000"},
      {"$100", 0.0f, "$100"},
      {" $100", 0.0f, " $100"},
      {"", 0.0f, ""},
      {"     ", 0.0f, ""},
      {"-", 0.0f, "-"},
      {".", 0.0f, "."},
      {"-.", 0.0f, "-."},
      {"abc", 0.0f, "abc"},
      {"5.", 5.0f, ""},
      {"1.2.3", 1.2f, ".3"},
      {"1 . 5", 1.5f, ""},
      {"1 e 2", 100.0f, ""},
      {"12%", 12.0f, ""},
      {"12!", 12.0f, ""},
      {"12# x", 12.0f, "x"},
      {"12%%", 12.0f, "%"},
      {"&H1F", 31.0f, ""},
      {"&hff,", 255.0f, ","},
      {"&O17", 15.0f, ""},
      {"&17", 15.0f, ""},
      {"&18", 1.0f, "8"},
      {"&H", 0.0f, "&H"},
      {"&", 0.0f, "&"},
      {"1,1850,0", 1.0f, ",1850,0"},
      {"1e-50", 0.0f, ""},
      {"0.00000001", 0.00000001f, ""},
      {"16777217", 16777216.0f, ""},
      {"16777219", 16777220.0f, ""},
  };
  for (const auto& c : cases) {
    const ScanResult r = scanNumber(c.text);
    EXPECT_EQ(r.number, c.number) << '"' << c.text << '"';
    EXPECT_EQ(r.rest, c.rest) << '"' << c.text << '"';
    // A value too small for a float, such as 1e-50, becomes 0 and does not count as overflow.
    EXPECT_FALSE(r.overflow) << '"' << c.text << '"';
  }
}

TEST(ScanNumber, TooLargeForSinglePrecisionOverflows) {
  // The long decimal lies just past the midpoint above the largest float, so it rounds to
  // infinity. The next exponent is too big for a 32-bit integer, and the hexadecimal text is
  // 2^160, far above the limit of 2^128.
  const std::vector<std::string> positive = {"1E39", "1e39",
                                             "340282357000000000000000000000000000000",
                                             "1e99999999999999", "&H1" + std::string(40, '0')};
  for (const auto& text : positive) {
    const ScanResult r = scanNumber(text);
    EXPECT_TRUE(r.overflow) << text;
    EXPECT_EQ(r.number, std::numeric_limits<float>::infinity()) << text;
    EXPECT_EQ(r.rest, "") << text;
  }
  // Overflow does not end the scan early: the sign is kept and the rest is still found.
  const ScanResult negative = scanNumber("-1E39 x");
  EXPECT_TRUE(negative.overflow);
  EXPECT_EQ(negative.number, -std::numeric_limits<float>::infinity());
  EXPECT_EQ(negative.rest, "x");
  // textValue passes the infinity on instead of failing, so a caller that needs a finite number
  // has to test for it.
  EXPECT_EQ(textValue("1E39"), std::numeric_limits<float>::infinity());
  // The largest float itself fits.
  EXPECT_FALSE(scanNumber("3.4028234E38").overflow);
}

TEST(ScanNumber, RoundTripsPlainTextToSevenDigits) {
  const std::vector<float> values = {0.0f,     1.0f,      -3.0f,        0.5f,    0.001f,
                                     1850.0f,  15000.0f,  3.14159265f,  1234567, 12345678,
                                     1e-8f,    -2.5e-20f, 123456789.0f, 1e38f,   0.1f,
                                     1.0f / 3, 65535.5f,  -9999999.5f,  7.77e-7f};
  for (float v : values) {
    std::string text = numberToText(v);
    if (text.front() == ' ') text.erase(0, 1);
    const ScanResult r = scanNumber(text);
    EXPECT_EQ(r.rest, "") << text;
    // The texts are compared, not the floats, because seven digits can lose some of the value:
    // 12345678 prints as 1.234568E+07 and reads back as 12345680.
    EXPECT_EQ(numberToText(r.number), numberToText(v)) << text;
    // Zero is left out because 0 / 0 would give NaN.
    if (v != 0) {
      // Rounding to seven digits shifts a value by at most 5 parts in 10^7; the bound leaves a
      // little more for float rounding.
      EXPECT_NEAR(r.number / v, 1.0f, 6e-7f) << text;
    }
  }
}

TEST(TextValue, NumberAloneOrZero) {
  // A leading zero does not mean octal, and whatever follows the number is ignored.
  EXPECT_EQ(textValue("09"), 9.0f);
  EXPECT_EQ(textValue("  -7.25 kg"), -7.25f);
  EXPECT_EQ(textValue("x9"), 0.0f);
  EXPECT_EQ(textValue(""), 0.0f);
}

TEST(Arithmetic, IntegerPartRoundsDown) {
  EXPECT_EQ(integerPart(2.7f), 2.0f);
  // Cutting off the fraction would give 0 here; rounding down gives -1.
  EXPECT_EQ(integerPart(-0.5f), -1.0f);
  EXPECT_EQ(integerPart(-3.0f), -3.0f);
  EXPECT_EQ(integerPart(0.99999994f), 0.0f);
}

TEST(Arithmetic, ToWholeRoundsHalvesAwayFromZero) {
  EXPECT_EQ(toWhole(2.5f), 3);
  EXPECT_EQ(toWhole(-2.5f), -3);
  EXPECT_EQ(toWhole(2.4999f), 2);
  // This is the largest float below one half. Adding 0.5 in single precision would round to 1, so
  // a plain add-and-floor would return 1 here.
  EXPECT_EQ(toWhole(0.49999997f), 0);
  EXPECT_EQ(toWhole(3000.0f), 3000);
}

TEST(Arithmetic, CheckedAndDivideFail) {
  const float big = std::numeric_limits<float>::max();
  EXPECT_EQ(checked(1.5f), 1.5f);
  EXPECT_EQ(checked(big), big);
  EXPECT_EQ(divide(1.0f, 4.0f), 0.25f);
  // Runs a call and returns its failure message, so that a call that wrongly succeeds shows up as
  // a text mismatch.
  auto message = [](auto f) {
    try {
      f();
    } catch (const Failure& failure) {
      return failure.message;
    }
    // Both returns must have the same type for the lambda's return type to be deduced, hence the
    // explicit std::string.
    return std::string("no failure");
  };
  EXPECT_EQ(message([&] { checked(big * 2.0f); }), "Overflow");
  EXPECT_EQ(message([&] { checked(-big * 2.0f); }), "Overflow");
  // NaN is reported as overflow too, so checked lets only finite values through.
  EXPECT_EQ(message([] { checked(std::nanf("")); }), "Overflow");
  EXPECT_EQ(message([] { divide(1.0f, 0.0f); }), "Division by zero");
  // The zero divisor is reported ahead of the result, which would be NaN and count as overflow.
  EXPECT_EQ(message([] { divide(0.0f, 0.0f); }), "Division by zero");
  EXPECT_EQ(message([&] { divide(big, 0.5f); }), "Overflow");
}

// Random floats and random typed text: nothing crashes, a plain text always
// reads back as itself, and the rest of a scan is always a tail of the input.
TEST(NumberText, RandomValuesAndTextsKeepTheirInvariants) {
  // The fixed seed repeats the same values on each run with the same standard library, so a
  // failure can be reproduced.
  std::mt19937 rng(7);
  std::uniform_int_distribution<std::uint32_t> bits;
  for (int i = 0; i < 20000; ++i) {
    // Random bits reach denormals, infinities and NaN as well as ordinary values; checkValue
    // passes over those that are not finite.
    const float v = std::bit_cast<float>(bits(rng));
    ASSERT_EQ(number_text_invariants::checkValue(v), "") << v;
  }
  // The alphabet is mostly characters the grammar knows, so short random texts often form numbers,
  // exponents and &H or &O prefixes.
  const std::string alphabet = "0123456789.eEdD+-&hHoO%!# ,$xF";
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  // Length 0 is included, so the empty text is tried as well.
  std::uniform_int_distribution<int> length(0, 24);
  for (int i = 0; i < 20000; ++i) {
    std::string text;
    for (int n = length(rng); n > 0; --n) text += alphabet[pick(rng)];
    ASSERT_EQ(number_text_invariants::checkText(text), "") << text;
  }
}

}  // namespace
}  // namespace kl
