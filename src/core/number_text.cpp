#include "core/number_text.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "core/control.h"

namespace kl {

namespace {

// A non-negative decimal: the digits (most significant first, no leading
// zero; empty for zero) times 10 to the power `scale`. Built from the exact
// binary value, so every digit shown is a digit the float really holds and
// ties are real ties, not artefacts of a library's own rounding.
struct Decimal {
  std::string digits;
  int scale = 0;

  bool isZero() const { return digits.empty(); }
  // The power of ten of the leading digit.
  int top() const { return scale + static_cast<int>(digits.size()) - 1; }
  // The digit standing for 10 to the power `power`, 0 outside the digits.
  int digitAt(int power) const {
    if (isZero() || power < scale || power > top()) return 0;
    return digits[static_cast<std::size_t>(top() - power)] - '0';
  }
};

// Multiplies a little-endian digit string by a small factor.
void multiply(std::string& littleEndian, unsigned factor) {
  unsigned carry = 0;
  for (char& c : littleEndian) {
    unsigned d = static_cast<unsigned>(c - '0') * factor + carry;
    c = static_cast<char>('0' + d % 10);
    carry = d / 10;
  }
  while (carry != 0) {
    littleEndian.push_back(static_cast<char>('0' + carry % 10));
    carry /= 10;
  }
}

// The exact decimal expansion of a finite float's magnitude: m * 2^q is
// m * 2^q when q >= 0 and m * 5^-q / 10^-q when q < 0.
Decimal exactDecimal(float value) {
  // memcpy rather than std::bit_cast, which not every standard library has.
  std::uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  const auto biased = static_cast<int>((bits >> 23) & 0xFFu);
  std::uint32_t mantissa = bits & 0x7FFFFFu;
  int q = -149;
  if (biased != 0) {
    mantissa |= 0x800000u;
    q = biased - 150;
  }
  Decimal out;
  if (mantissa == 0) return out;
  while ((mantissa & 1u) == 0) {
    mantissa >>= 1;
    ++q;
  }
  std::string little;
  for (std::uint32_t m = mantissa; m != 0; m /= 10)
    little.push_back(static_cast<char>('0' + m % 10));
  // Multiply by 2^8 or 5^8 in one step where possible to keep the loop short.
  const unsigned bigStep = q >= 0 ? 256u : 390625u;
  const unsigned smallStep = q >= 0 ? 2u : 5u;
  int count = q >= 0 ? q : -q;
  for (; count >= 8; count -= 8) multiply(little, bigStep);
  for (; count > 0; --count) multiply(little, smallStep);
  out.digits.assign(little.rbegin(), little.rend());
  out.scale = q >= 0 ? 0 : q;
  return out;
}

// Rounds to a multiple of 10 to the power `power`, half up on the magnitude
// (which is half away from zero for the signed value).
Decimal roundAt(const Decimal& value, int power) {
  if (value.isZero() || power <= value.scale) return value;
  Decimal out;
  out.scale = power;
  const int kept = value.top() - power + 1;
  if (kept > 0) out.digits = value.digits.substr(0, static_cast<std::size_t>(kept));
  if (value.digitAt(power - 1) >= 5) {
    std::size_t i = out.digits.size();
    while (i > 0 && out.digits[i - 1] == '9') out.digits[--i] = '0';
    if (i == 0) {
      out.digits.insert(out.digits.begin(), '1');
    } else {
      ++out.digits[i - 1];
    }
  }
  std::size_t lead = out.digits.find_first_not_of('0');
  out.digits.erase(0, lead == std::string::npos ? out.digits.size() : lead);
  return out;
}

void dropTrailingZeros(Decimal& value) {
  while (!value.digits.empty() && value.digits.back() == '0') {
    value.digits.pop_back();
    ++value.scale;
  }
}

std::string twoDigitExponent(int exponent) {
  std::string out = exponent < 0 ? "-" : "+";
  const int magnitude = exponent < 0 ? -exponent : exponent;
  if (magnitude < 10) out += '0';
  out += std::to_string(magnitude);
  return out;
}

// Infinity and NaN never reach the screen in play (arithmetic is checked);
// they still get a readable text rather than garbage digits.
std::string nonFiniteText(float value) {
  if (std::isnan(value)) return "NaN";
  return value < 0 ? "-INF" : " INF";
}

struct Field {
  enum class Kind { none, numeric, text } kind = Kind::none;
  std::size_t begin = 0;
  std::size_t end = 0;  // one past the field
  int positions = 0;    // numeric: "#" before the point
  int decimals = 0;     // numeric: "#" after the point
  bool hasPoint = false;
};

// The first field of the picture; everything else is literal.
Field findField(std::string_view picture) {
  Field field;
  const std::size_t n = picture.size();
  for (std::size_t i = 0; i < n; ++i) {
    const char c = picture[i];
    if (c == '#' || (c == '.' && i + 1 < n && picture[i + 1] == '#')) {
      field.kind = Field::Kind::numeric;
      field.begin = i;
      std::size_t j = i;
      while (j < n) {
        if (picture[j] == '#') {
          (field.hasPoint ? field.decimals : field.positions)++;
        } else if (picture[j] == '.' && !field.hasPoint && j + 1 < n && picture[j + 1] == '#') {
          field.hasPoint = true;
        } else {
          break;
        }
        ++j;
      }
      field.end = j;
      return field;
    }
    if (c == '\\') {
      std::size_t j = i + 1;
      while (j < n && picture[j] == ' ') ++j;
      if (j < n && picture[j] == '\\') {
        field.kind = Field::Kind::text;
        field.begin = i;
        field.end = j + 1;
        return field;
      }
    }
  }
  return field;
}

std::string fitText(std::string_view text, std::size_t width) {
  std::string out(text.substr(0, width));
  out.resize(width, ' ');
  return out;
}

// The exponential form that a numeric field falls back to when the number is
// far too wide: sign position, P - 1 digits, the decimals, E and the exponent.
std::string fittedExponential(const Decimal& magnitude, bool negative, int positions,
                              int decimals) {
  int whole = positions - 1;
  if (whole + decimals < 1) whole = 1;
  const int significant = whole + decimals;
  Decimal r = roundAt(magnitude, magnitude.top() - significant + 1);
  const int top = r.top();
  std::string out = negative ? "-" : " ";
  for (int k = 0; k < whole; ++k) out += static_cast<char>('0' + r.digitAt(top - k));
  if (decimals > 0) {
    out += '.';
    for (int k = 0; k < decimals; ++k) out += static_cast<char>('0' + r.digitAt(top - whole - k));
  }
  out += 'E';
  out += twoDigitExponent(top - whole + 1);
  return out;
}

std::string numericField(const Field& field, float value) {
  const int p = field.positions;
  const int d = field.decimals;
  if (!std::isfinite(value)) return "%" + nonFiniteText(value);
  const bool negative = value < 0;
  const Decimal magnitude = exactDecimal(value);
  const Decimal r = roundAt(magnitude, -d);

  std::string body = negative ? "-" : "";
  if (!r.isZero() && r.top() >= 0) {
    for (int k = r.top(); k >= 0; --k) body += static_cast<char>('0' + r.digitAt(k));
  } else if (p >= 1) {
    body += '0';
  }
  std::string decimals;
  if (field.hasPoint) {
    decimals = ".";
    for (int k = -1; k >= -d; --k) decimals += static_cast<char>('0' + r.digitAt(k));
  }

  const int excess = static_cast<int>(body.size()) - p;
  if (excess <= 0) return std::string(static_cast<std::size_t>(-excess), ' ') + body + decimals;
  if (excess <= 4) return "%" + body + decimals;
  return "%" + fittedExponential(magnitude, negative, p, d);
}

template <typename Fill>
std::string fillPicture(std::string_view picture, const Field& field, Fill fill) {
  if (field.kind == Field::Kind::none) return std::string(picture);
  std::string out(picture.substr(0, field.begin));
  out += fill();
  out += picture.substr(field.end);
  return out;
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

std::size_t skipBlanks(std::string_view text, std::size_t i) {
  while (i < text.size() && text[i] == ' ') ++i;
  return i;
}

int hexDigitValue(char c) {
  if (isDigit(c)) return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Converts a cleaned "C" text (the program never changes LC_NUMERIC) with
// correct rounding; overflow shows as infinity.
ScanResult convert(const std::string& clean, std::string_view text, std::size_t end) {
  ScanResult result;
  result.number = std::strtof(clean.c_str(), nullptr);
  result.overflow = std::isinf(result.number);
  result.rest = text.substr(skipBlanks(text, end));
  return result;
}

// &H hexadecimal, &O or & octal, starting at the ampersand.
std::optional<ScanResult> scanRadix(std::string_view text, std::size_t i) {
  ++i;
  int bitsPerDigit = 3;
  std::size_t j = skipBlanks(text, i);
  if (j < text.size() && (text[j] == 'H' || text[j] == 'h')) {
    bitsPerDigit = 4;
    i = j + 1;
  } else if (j < text.size() && (text[j] == 'O' || text[j] == 'o')) {
    i = j + 1;
  }
  std::string bits;  // the value in binary, most significant first
  std::size_t end = i;
  for (j = skipBlanks(text, i); j < text.size(); j = skipBlanks(text, j + 1)) {
    const int v = hexDigitValue(text[j]);
    if (v < 0 || v >= (1 << bitsPerDigit)) break;
    for (int b = bitsPerDigit - 1; b >= 0; --b) bits += ((v >> b) & 1) != 0 ? '1' : '0';
    end = j + 1;
  }
  if (bits.empty()) return std::nullopt;
  // Regroup the bits as a hexadecimal float text, which strtof rounds exactly.
  bits.insert(0, (4 - bits.size() % 4) % 4, '0');
  std::string clean = "0x";
  for (std::size_t k = 0; k < bits.size(); k += 4) {
    int v = 0;
    for (std::size_t b = 0; b < 4; ++b) v = v * 2 + (bits[k + b] - '0');
    clean += "0123456789ABCDEF"[v];
  }
  return convert(clean, text, end);
}

}  // namespace

std::string numberToText(float value) {
  if (!std::isfinite(value)) return nonFiniteText(value);
  const std::string sign = value < 0 ? "-" : " ";
  Decimal r = exactDecimal(value);
  if (r.isZero()) return " 0";
  r = roundAt(r, r.top() - 6);
  dropTrailingZeros(r);
  const int d = static_cast<int>(r.digits.size());
  const int e = r.scale;
  if (e >= -7 && d + e <= 7) {
    if (e >= 0) return sign + r.digits + std::string(static_cast<std::size_t>(e), '0');
    if (d + e > 0) {
      const auto point = static_cast<std::size_t>(d + e);
      return sign + r.digits.substr(0, point) + "." + r.digits.substr(point);
    }
    return sign + "." + std::string(static_cast<std::size_t>(-(d + e)), '0') + r.digits;
  }
  std::string out = sign + r.digits.substr(0, 1);
  if (d > 1) out += "." + r.digits.substr(1);
  out += "E" + twoDigitExponent(r.top());
  return out;
}

std::string pictureText(std::string_view picture, float value) {
  const Field field = findField(picture);
  return fillPicture(picture, field, [&] {
    if (field.kind == Field::Kind::text) {
      return fitText(numberToText(value), field.end - field.begin);
    }
    return numericField(field, value);
  });
}

std::string pictureText(std::string_view picture, std::string_view text) {
  const Field field = findField(picture);
  return fillPicture(picture, field, [&] { return fitText(text, field.end - field.begin); });
}

ScanResult scanNumber(std::string_view text) {
  ScanResult none;
  std::size_t i = skipBlanks(text, 0);
  if (i == text.size()) return none;  // only blanks: nothing is left over
  none.rest = text;

  if (text[i] == '&') {
    auto radix = scanRadix(text, i);
    return radix ? *radix : none;
  }

  std::string clean;
  if (text[i] == '+' || text[i] == '-') {
    if (text[i] == '-') clean += '-';
    i = skipBlanks(text, i + 1);
  }
  bool anyDigit = false;
  bool point = false;
  std::size_t end = i;
  for (; i < text.size(); i = skipBlanks(text, i + 1)) {
    const char c = text[i];
    if (isDigit(c)) {
      anyDigit = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
    clean += c;
    end = i + 1;
  }
  if (!anyDigit) return none;

  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    end = i + 1;
    bool negative = false;
    i = skipBlanks(text, i + 1);
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
      negative = text[i] == '-';
      end = i + 1;
      i = skipBlanks(text, i + 1);
    }
    // A capped exponent keeps the text short; any cap this far out still
    // overflows or underflows just the same.
    long exponent = 0;
    for (; i < text.size() && isDigit(text[i]); i = skipBlanks(text, i + 1)) {
      if (exponent < 100000) exponent = exponent * 10 + (text[i] - '0');
      end = i + 1;
    }
    clean += 'e';
    clean += std::to_string(negative ? -exponent : exponent);
  }
  if (i < text.size() && (text[i] == '%' || text[i] == '!' || text[i] == '#')) end = i + 1;
  return convert(clean, text, end);
}

float textValue(std::string_view text) {
  return scanNumber(text).number;
}

float integerPart(float value) {
  return std::floor(value);
}

long toWhole(float value) {
  return std::lround(value);
}

float checked(float value) {
  if (!std::isfinite(value)) fail("Overflow");
  return value;
}

float divide(float numerator, float denominator) {
  if (denominator == 0) fail("Division by zero");
  return checked(numerator / denominator);
}

}  // namespace kl
