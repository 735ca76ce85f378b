#pragma once
// Checks shared by the renderer's tests: cells and a primed renderer, what the
// model terminal must show of a grid in each glyph and colour mode, and the
// drawing of random grids one over another with everything checked after each.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include "core/cp437.h"
#include "platform/terminal/renderer.h"
#include "vt_screen.h"

namespace kl::test {

// ANSI colour of each CGA colour, written out independently of the renderer.
inline constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

inline Cell cell(char code, int fg = 7, int bg = 0, bool blink = false) {
  return Cell{static_cast<std::uint8_t>(code), static_cast<std::uint8_t>(fg),
              static_cast<std::uint8_t>(bg), blink};
}

// A renderer that has already drawn the blank grid.
struct Primed {
  Renderer renderer;
  Grid grid;
  explicit Primed(ColorMode colors = ColorMode::bright) : renderer(GlyphMode::utf8, colors) {
    std::string ignored;
    renderer.render(grid, ignored);
  }
  std::string render() {
    std::string out;
    renderer.render(grid, out);
    return out;
  }
};

// The eight-colour terminal shows a bold colour 0-7 as its bright form.
inline VtCell asEightColourTerminalShowsIt(VtCell c) {
  if (c.bold && c.fg >= 0 && c.fg < 8) c.fg += 8;
  c.bold = false;
  return c;
}

// What the eye sees of a grid cell in a mode, on the model terminal: a blank
// shows only its background; without colour a background other than black is
// reverse video, and a cell in its own background colour is blank.
inline ::testing::AssertionResult showsCell(const VtCell& shown, const Cell& want, GlyphMode mode,
                                            ColorMode colors) {
  const VtCell got = colors == ColorMode::eight ? asEightColourTerminalShowsIt(shown) : shown;
  const bool invisible = colors == ColorMode::none && want.fg == want.bg;
  const char32_t glyph = invisible ? U' '
                         : mode == GlyphMode::utf8
                             ? cp437ToUnicode(want.code)
                             : static_cast<char32_t>(asciiLookAlike(want.code));
  bool same = got.ch == glyph;
  if (colors == ColorMode::none) {
    same = same && got.fg == -1 && got.bg == -1 && got.reverse == (want.bg != 0);
    if (glyph != U' ') same = same && got.blink == want.blink && !got.bold;
  } else {
    const int fg = want.fg < 8 ? kAnsi[want.fg] : 8 + kAnsi[want.fg - 8];
    same = same && got.bg == kAnsi[want.bg] && !got.reverse;
    if (glyph != U' ') same = same && got.fg == fg && !got.bold && got.blink == want.blink;
  }
  if (same) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "want code " << int(want.code) << " fg " << int(want.fg) << " bg " << int(want.bg)
         << " blink " << want.blink << "; shown U+" << std::hex << std::uint32_t(got.ch) << std::dec
         << " fg " << got.fg << " bg " << got.bg << " bold " << got.bold << " reverse "
         << got.reverse << " blink " << got.blink;
}

// Every cell of the model shows what the grid says, as the eye sees it, and
// the cursor is where the grid puts it; a terminal that cannot hide its
// cursor shows it all the time.
inline ::testing::AssertionResult showsGrid(const VtScreen& vt, const Grid& grid, GlyphMode mode,
                                            ColorMode colors = ColorMode::bright,
                                            bool hidesCursor = true) {
  for (int row = 1; row <= kRows; ++row) {
    for (int col = 1; col <= kCols; ++col) {
      const ::testing::AssertionResult shown =
          showsCell(vt.at(row, col), grid.at(row, col), mode, colors);
      if (!shown) {
        return ::testing::AssertionFailure()
               << "cell " << row << "," << col << ": " << shown.message();
      }
    }
  }
  if (vt.cursorVisible() != (grid.cursorVisible || !hidesCursor)) {
    return ::testing::AssertionFailure() << "cursor visibility differs";
  }
  if (grid.cursorVisible && (vt.row() != grid.cursorRow || vt.col() != grid.cursorCol)) {
    return ::testing::AssertionFailure()
           << "cursor at " << vt.row() << "," << vt.col() << ", grid says " << grid.cursorRow << ","
           << grid.cursorCol;
  }
  return ::testing::AssertionSuccess();
}

// Bytes below 0x20 other than ESC (always opening a CSI), CR and LF, and DEL.
inline ::testing::AssertionResult onlySafeBytes(std::string_view out) {
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto b = static_cast<unsigned char>(out[i]);
    const bool csi = b == 0x1b && i + 1 < out.size() && out[i + 1] == '[';
    if ((b < 0x20 && !csi && b != '\r' && b != '\n') || b == 0x7f) {
      return ::testing::AssertionFailure() << "byte " << int(b) << " at " << i;
    }
  }
  return ::testing::AssertionSuccess();
}

// How the terminal erases: without bce, with bce on a screen of exactly
// 80x25, and with bce on a larger screen, whose cells outside the game's must
// keep the terminal's default background.
struct EraseSetup {
  const char* name;
  bool backgroundErase;
  int rows, cols;
};
inline constexpr EraseSetup kEraseSetups[] = {
    {"no bce", false, 25, 80}, {"bce", true, 25, 80}, {"bce, larger screen", true, 30, 100}};

inline Renderer rendererFor(GlyphMode mode, const EraseSetup& setup,
                            ColorMode colors = ColorMode::bright) {
  Renderer renderer(mode, colors);
  renderer.setBackgroundErase(setup.backgroundErase);
  renderer.setScreenSize(setup.rows, setup.cols);
  return renderer;
}

inline ::testing::AssertionResult outsideKeepsTheDefault(const VtScreen& vt,
                                                         const EraseSetup& setup) {
  for (int row = 1; row <= setup.rows; ++row) {
    for (int col = 1; col <= setup.cols; ++col) {
      if (row <= kRows && col <= kCols) continue;
      if (vt.at(row, col).bg != -1) {
        return ::testing::AssertionFailure() << "cell " << row << "," << col << " has a background";
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// Whether a mode may send an SGR value: with bright colours neither bold nor
// reverse, with eight no bright codes, without colour reset, blink and reverse
// only.
inline bool sgrAllowed(ColorMode colors, int v) {
  switch (colors) {
    case ColorMode::bright:
      return v == 0 || v == 5 || (v >= 30 && v <= 47) || (v >= 90 && v <= 97);
    case ColorMode::eight:
      return v == 0 || v == 1 || v == 5 || (v >= 30 && v <= 47);
    case ColorMode::none:
      return v == 0 || v == 5 || v == 7;
  }
  return false;
}

// A random number below n.
struct Pick {
  std::mt19937 rng;
  explicit Pick(std::uint32_t seed) : rng(seed) {}
  int operator()(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }
};

// Draws `steps` grids, each made by change() from the last and now and then
// after an invalidate, and checks that each leaves the terminal showing it:
// only safe bytes and SGR values the mode allows, nothing the model takes
// differently from what the renderer means, every cell and the cursor as the
// grid says, the cells outside the game's in the default background, and
// neither a scroll nor a wrap.
// The same with a renderer and a model terminal of the caller's.
template <class Change>
::testing::AssertionResult showsEachRandomGridOn(Renderer& renderer, VtScreen& vt, GlyphMode mode,
                                                 ColorMode colors, const EraseSetup& setup,
                                                 bool hidesCursor, int steps, Pick& pick,
                                                 Change change) {
  Grid grid;
  for (int step = 0; step < steps; ++step) {
    change(grid);
    if (pick(40) == 0) renderer.invalidate();
    std::string out;
    renderer.render(grid, out);
    if (auto safe = onlySafeBytes(out); !safe) {
      return ::testing::AssertionFailure() << "step " << step << ": " << safe.message();
    }
    const std::size_t sgrSeen = vt.sgrValues().size();
    vt.feed(out);
    for (std::size_t i = sgrSeen; i < vt.sgrValues().size(); ++i) {
      if (!sgrAllowed(colors, vt.sgrValues()[i])) {
        return ::testing::AssertionFailure() << "SGR " << vt.sgrValues()[i] << " at step " << step;
      }
    }
    if (!vt.errors().empty()) {
      return ::testing::AssertionFailure() << "step " << step << ": " << vt.errors().front();
    }
    if (auto shown = showsGrid(vt, grid, mode, colors, hidesCursor); !shown) {
      return ::testing::AssertionFailure() << "step " << step << ": " << shown.message();
    }
    if (auto outside = outsideKeepsTheDefault(vt, setup); !outside) {
      return ::testing::AssertionFailure() << "step " << step << ": " << outside.message();
    }
    if (vt.scrolls() != 0 || vt.wraps() != 0) {
      return ::testing::AssertionFailure()
             << "step " << step << ": " << vt.scrolls() << " scrolls, " << vt.wraps() << " wraps";
    }
  }
  return ::testing::AssertionSuccess();
}

template <class Change>
::testing::AssertionResult showsEachRandomGrid(GlyphMode mode, ColorMode colors,
                                               const EraseSetup& setup, int steps, Pick& pick,
                                               Change change) {
  Renderer renderer = rendererFor(mode, setup, colors);
  VtScreen vt(setup.rows, setup.cols, setup.backgroundErase);
  return showsEachRandomGridOn(renderer, vt, mode, colors, setup, true, steps, pick, change);
}

}  // namespace kl::test
