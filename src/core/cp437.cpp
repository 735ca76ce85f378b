#include "core/cp437.h"

#include <algorithm>
#include <array>

namespace kl {

namespace {

// The glyph of every code. Codes 0 and 255 are blanks on the screen (255 is the
// no-break space, which a terminal may not draw as a plain blank).
constexpr std::array<char32_t, 256> kGlyphs = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 28
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 38
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 48
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 58
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 68
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // 78
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x0020,  // F8
};

constexpr bool isAscii(char32_t c) {
  return c >= 0x20 && c <= 0x7E;
}

// The codes 1 to 254 other than printable ASCII, by their glyph's code point,
// for the way back: game texts turn their glyphs into codes every month.
struct Reverse {
  char32_t point;
  std::uint8_t code;
};
constexpr std::size_t kReverseCount = 254 - (0x7E - 0x20 + 1);
constexpr std::array<Reverse, kReverseCount> kByCodePoint = [] {
  std::array<Reverse, kReverseCount> table{};
  std::size_t n = 0;
  for (unsigned code = 1; code < 255; ++code) {
    if (isAscii(code)) continue;
    table[n++] = Reverse{kGlyphs[code], static_cast<std::uint8_t>(code)};
  }
  std::sort(table.begin(), table.end(),
            [](const Reverse& a, const Reverse& b) { return a.point < b.point; });
  return table;
}();

}  // namespace

char32_t cp437ToUnicode(std::uint8_t code) {
  return kGlyphs[code];
}

char asciiLookAlike(std::uint8_t code) {
  if (code == 0 || code == 255) return ' ';
  if (isAscii(code)) return static_cast<char>(code);
  switch (code) {
    case 0x18:
    case 0x1E:
      return '^';  // up arrow, up triangle
    case 0x19:
    case 0x1F:
      return 'v';  // down arrow, down triangle
    case 0x1A:
    case 0x10:
      return '>';  // right arrow, right pointer
    case 0x1B:
    case 0x11:
      return '<';  // left arrow, left pointer
    case 0x12:
      return '|';  // up-down arrow
    case 0x1D:
      return '-';  // left-right arrow
    case 0xB3:
    case 0xBA:
      return '|';  // vertical lines
    case 0xC4:
    case 0xCD:
      return '-';  // horizontal lines
    case 0xB0:
    case 0xB1:
    case 0xB2:  // shades
    case 0xDB:
    case 0xDC:
    case 0xDD:
    case 0xDE:
    case 0xDF:
    case 0xFE:  // blocks
      return '#';
    default:
      break;
  }
  // The rest of 0xB3 to 0xDA are corners, tees and crossings.
  if (code >= 0xB3 && code <= 0xDA) return '+';
  return '?';
}

std::optional<std::uint8_t> unicodeToCp437(char32_t codePoint) {
  if (isAscii(codePoint)) return static_cast<std::uint8_t>(codePoint);
  // The no-break space is what code 255 holds; it is the one way to reach it.
  if (codePoint == 0xA0) return std::uint8_t{255};
  // Look-alike letters that text editors often produce in place of the
  // code page's own glyphs.
  switch (codePoint) {
    case 0x03B2:
      return std::uint8_t{0xE1};  // Greek beta for sharp s
    case 0x03BC:
      return std::uint8_t{0xE6};  // Greek mu for micro sign
    case 0x2126:
      return std::uint8_t{0xEA};  // ohm sign for omega
    case 0x2211:
      return std::uint8_t{0xE4};  // n-ary sum for sigma
    default:
      break;
  }
  const auto* found =
      std::lower_bound(kByCodePoint.begin(), kByCodePoint.end(), codePoint,
                       [](const Reverse& entry, char32_t point) { return entry.point < point; });
  if (found != kByCodePoint.end() && found->point == codePoint) return found->code;
  return std::nullopt;
}

std::string cp437(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    if (lead < 0x80) {
      out += static_cast<char>(lead);
      ++i;
      continue;
    }
    std::size_t length = 0;
    char32_t cp = 0;
    if ((lead & 0xE0u) == 0xC0u) {
      length = 2;
      cp = lead & 0x1Fu;
    } else if ((lead & 0xF0u) == 0xE0u) {
      length = 3;
      cp = lead & 0x0Fu;
    } else if ((lead & 0xF8u) == 0xF0u) {
      length = 4;
      cp = lead & 0x07u;
    }
    bool valid = length != 0 && i + length <= utf8.size();
    for (std::size_t k = 1; valid && k < length; ++k) {
      const auto next = static_cast<unsigned char>(utf8[i + k]);
      if ((next & 0xC0u) != 0x80u) valid = false;
      cp = (cp << 6) | (next & 0x3Fu);
    }
    if (!valid) {
      // A broken sequence costs one '?' per stray byte.
      out += '?';
      ++i;
      continue;
    }
    const auto code = unicodeToCp437(cp);
    out += code ? static_cast<char>(*code) : '?';
    i += length;
  }
  return out;
}

std::string utf8Encode(char32_t codePoint) {
  if (codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) codePoint = 0xFFFD;
  std::string out;
  const auto c = static_cast<std::uint32_t>(codePoint);
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0u | (c >> 6));
    out += static_cast<char>(0x80u | (c & 0x3Fu));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0u | (c >> 12));
    out += static_cast<char>(0x80u | ((c >> 6) & 0x3Fu));
    out += static_cast<char>(0x80u | (c & 0x3Fu));
  } else {
    out += static_cast<char>(0xF0u | (c >> 18));
    out += static_cast<char>(0x80u | ((c >> 12) & 0x3Fu));
    out += static_cast<char>(0x80u | ((c >> 6) & 0x3Fu));
    out += static_cast<char>(0x80u | (c & 0x3Fu));
  }
  return out;
}

}  // namespace kl
