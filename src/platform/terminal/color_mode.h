#pragma once
// How the terminal is asked to draw: the glyphs and the colours it takes.
// Apart from the renderer so that the command line can name them without it.

namespace kl {

enum class GlyphMode {
  utf8,   // each code drawn as its Unicode glyph
  ascii,  // each code drawn as an ASCII look-alike
};

// How the sixteen colours reach the terminal.
enum class ColorMode {
  bright,  // colours 8-15 as SGR 90-97, understood by the terminals in use today
  eight,   // colours 8-15 as bold with SGR 30-37, for a terminal of eight colours
  none,    // no colour codes: a coloured background shows as reverse video
};

}  // namespace kl
