#pragma once
// Code page 437: the glyph of each code in Unicode, and back.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kl {

// The Unicode code point drawn for a code; codes 0 and 255 draw as blanks.
char32_t cp437ToUnicode(std::uint8_t code);

// An ASCII look-alike for terminals without UTF-8: box drawing, blocks and
// shades become + - | # and the like; other non-ASCII glyphs become '?'.
char asciiLookAlike(std::uint8_t code);

// The code whose glyph is this code point, if code page 437 has one. Plain
// ASCII 32-126 maps to itself.
std::optional<std::uint8_t> unicodeToCp437(char32_t codePoint);

// Game texts are written in the source as UTF-8 with their box-drawing
// glyphs; this turns them into code page 437 bytes.
std::string cp437(std::string_view utf8);

// UTF-8 encoding of one code point.
std::string utf8Encode(char32_t codePoint);

}  // namespace kl
