/*
 * Checks the code page 437 conversions: a byte to the character it draws, a character back to its
 * byte, a byte to plain ASCII, and UTF-8 text to bytes. Tables of known pairs pin single results,
 * and two loops over codes 1 to 254 show that the directions undo each other.
 */
#include "core/cp437.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kl {
namespace {

struct GlyphCase {
  std::uint8_t code;
  char32_t glyph;
};

TEST(Cp437, GlyphsOfTheCodePage) {
  const std::vector<GlyphCase> cases = {
      {0x00, U' '},      {0x01, U'\u263A'}, {0x03, U'\u2665'}, {0x07, U'\u2022'}, {0x0F, U'\u263C'},
      {0x10, U'\u25BA'}, {0x13, U'\u203C'}, {0x14, U'\u00B6'}, {0x15, U'\u00A7'}, {0x18, U'\u2191'},
      {0x1A, U'\u2192'}, {0x1B, U'\u2190'}, {0x1C, U'\u221F'}, {0x1F, U'\u25BC'}, {0x20, U' '},
      {0x41, U'A'},      {0x7E, U'~'},      {0x7F, U'\u2302'}, {0x80, U'\u00C7'}, {0x9E, U'\u20A7'},
      {0x9F, U'\u0192'}, {0xA9, U'\u2310'}, {0xB0, U'\u2591'}, {0xB3, U'\u2502'}, {0xBA, U'\u2551'},
      {0xBB, U'\u2557'}, {0xC4, U'\u2500'}, {0xC9, U'\u2554'}, {0xCD, U'\u2550'}, {0xD9, U'\u2518'},
      {0xDA, U'\u250C'}, {0xDB, U'\u2588'}, {0xDF, U'\u2580'}, {0xE0, U'\u03B1'}, {0xE1, U'\u00DF'},
      {0xE6, U'\u00B5'}, {0xEA, U'\u03A9'}, {0xF9, U'\u2219'}, {0xFA, U'\u00B7'}, {0xFE, U'\u25A0'},
      {0xFF, U' '},
  };
  // A std::uint8_t would stream as a raw character, so int{} makes a failure print the code's
  // number.
  for (const auto& c : cases) EXPECT_EQ(cp437ToUnicode(c.code), c.glyph) << int{c.code};
}

TEST(Cp437, EveryDrawnGlyphMapsBackToItsCode) {
  // Codes 0 and 255 stay out of the loop because both draw a blank, which maps back to 32.
  for (int code = 1; code < 255; ++code) {
    const auto back = unicodeToCp437(cp437ToUnicode(static_cast<std::uint8_t>(code)));
    ASSERT_TRUE(back.has_value()) << code;
    EXPECT_EQ(*back, code);
  }
  // The blank is code 32, not the blank-drawn codes 0 or 255.
  EXPECT_EQ(unicodeToCp437(U' '), 32);
  // The no-break space does reach 255, although 255 itself converts to the plain blank.
  EXPECT_EQ(unicodeToCp437(U'\u00A0'), 255);
  // Beta shares code 0xE1 with the sharp s, and the way back yields only the sharp s, U+00DF.
  EXPECT_EQ(unicodeToCp437(U'\u03B2'), 0xE1);
  EXPECT_FALSE(unicodeToCp437(U'\u20AC').has_value());
  // A control character has no code of its own: code 1 belongs to the face U+263A.
  EXPECT_FALSE(unicodeToCp437(char32_t{1}).has_value());
  EXPECT_FALSE(unicodeToCp437(U'\U0001F600').has_value());
}

TEST(Cp437, AsciiLookAlikes) {
  const std::vector<std::pair<std::uint8_t, char>> cases = {
      {0x41, 'A'}, {0x20, ' '}, {0x7E, '~'}, {0x00, ' '}, {0xFF, ' '}, {0xC9, '+'}, {0xBB, '+'},
      {0xC8, '+'}, {0xBC, '+'}, {0xDA, '+'}, {0xC5, '+'}, {0xCE, '+'}, {0xB4, '+'}, {0xCD, '-'},
      {0xC4, '-'}, {0xBA, '|'}, {0xB3, '|'}, {0xDB, '#'}, {0xDC, '#'}, {0xB0, '#'}, {0xB2, '#'},
      {0x18, '^'}, {0x19, 'v'}, {0x1B, '<'}, {0x1A, '>'}, {0x1E, '^'}, {0x1F, 'v'}, {0x01, '?'},
      {0x7F, '?'}, {0x82, '?'}, {0xE3, '?'},
  };
  for (const auto& [code, ascii] : cases) EXPECT_EQ(asciiLookAlike(code), ascii) << int{code};
}

TEST(Cp437, ConvertsUtf8SourceText) {
  // Input that cannot be converted costs one question mark and the text around it survives. The
  // literal "\xFF" "b" is split because b is a hex digit and would otherwise join the escape.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"\u2554\u2550\u2550\u2550\u2557", "\xC9\xCD\xCD\xCD\xBB"},
      {"\u2551 HONG KONG \u2551", "\xBA HONG KONG \xBA"},
      {"\u255A\u2550\u255D", "\xC8\xCD\xBC"},
      {"\u2192", "\x1A"},
      {"caf\u00E9", "caf\x82"},
      {"plain ASCII, 100%", "plain ASCII, 100%"},
      {"\u20AC5", "?5"},    // no euro sign in the code page
      {"\U0001F600", "?"},  // four-byte sequence without a code
      {"a\xC3", "a?"},      // truncated sequence
      {"\xFF"
       "b",
       "?b"},  // stray byte
      {"", ""},
  };
  for (const auto& [utf8, bytes] : cases) EXPECT_EQ(cp437(utf8), bytes) << utf8;
}

TEST(Cp437, Utf8EncodeRoundTripsTheTable) {
  // The four samples take one, two, three and four bytes in UTF-8.
  EXPECT_EQ(utf8Encode(U'A'), "A");
  EXPECT_EQ(utf8Encode(U'\u00E9'), "\u00E9");
  EXPECT_EQ(utf8Encode(U'\u2554'), "\u2554");
  EXPECT_EQ(utf8Encode(U'\U0001F600'), "\U0001F600");
  for (int code = 1; code < 255; ++code) {
    const auto c = static_cast<std::uint8_t>(code);
    EXPECT_EQ(cp437(utf8Encode(cp437ToUnicode(c))), std::string(1, static_cast<char>(c))) << code;
  }
}

}  // namespace
}  // namespace kl
