#pragma once
// How the game's single precision numbers turn into text and back.
#include <string>
#include <string_view>

namespace kl {

// Plain text: a blank or minus sign, up to 7 significant digits rounded half up
// from the exact binary value, fixed or exponential form, no trailing blank.
std::string numberToText(float value);

// A picture such as "$######.##" filled with a number (numeric field) or a text
// (text field between two backslashes); literal text around the field is kept.
std::string pictureText(std::string_view picture, float value);
std::string pictureText(std::string_view picture, std::string_view text);

struct ScanResult {
  float number = 0;       // +-infinity when overflow is set
  std::string_view rest;  // the text after the number and the blanks behind it
  bool overflow = false;  // too large for single precision
};

// The number at the start of the text by the number grammar: blanks skipped
// anywhere, sign, digits with one point, exponent E or D, type mark % ! #,
// or &H hexadecimal, &O or & octal.
ScanResult scanNumber(std::string_view text);

// The number the text begins with, 0 when none; +-infinity on overflow, which
// every amount check then refuses.
float textValue(std::string_view text);

// The integer part: rounding down.
float integerPart(float value);

// A whole number for a position, index or frequency: halves away from zero.
long toWhole(float value);

// An arithmetic result of the game's own values: "Overflow" when it does not
// fit single precision.
float checked(float value);

// Division that fails with "Division by zero".
float divide(float numerator, float denominator);

}  // namespace kl
