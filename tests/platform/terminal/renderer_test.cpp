/*
 * Each test hands grids to a Renderer and judges the bytes that come back in one of two ways.
 * Where the exact sequence matters, the bytes are compared with a written-out string; elsewhere
 * they are fed to a VtScreen and the resulting picture is compared with the grid. A renderer sends
 * only the difference from what it drew last, so renderer, output and model screen must stay in
 * step: each frame is fed once, in order. Exact cases start from a Primed screen, whose first
 * drawing is already out of the way.
 */
#include "platform/terminal/renderer.h"

#include <gtest/gtest.h>

#include <string>

#include "core/cp437.h"
#include "platform/terminal/escapes.h"
#include "renderer_checks.h"
#include "vt_screen.h"

namespace kl {
namespace {

using test::cell;
using test::EraseSetup;
using test::kEraseSetups;
using test::onlySafeBytes;
using test::outsideKeepsTheDefault;
using test::Pick;
using test::Primed;
using test::rendererFor;
using test::showsEachRandomGrid;
using test::showsGrid;
using test::VtScreen;

TEST(Renderer, ChangesFromAKnownScreenAreExactBytes) {
  struct Case {
    const char* name;
    void (*change)(Grid&);
    std::string expected;
  };
  // Expected strings run position, attributes, text, then cursor visibility. Coordinates equal to
  // 1 are left out of a position: row 1, column 1 is CSI H, row 2, column 1 is CSI 2H, and row 1,
  // column 80 is CSI ;80H.
  const Case cases[] = {
      {"one cell, foreground from the default", [](Grid& g) { g.at(1, 1) = cell('A'); },
       "\x1b[H\x1b[37mA"},
      {"bright foreground is SGR 90-97",
       [](Grid& g) { g.at(3, 5) = cell('A', 14); },  // yellow: bright brown
       "\x1b[3;5H\x1b[93mA"},
      {"background in ANSI order", [](Grid& g) { g.at(1, 1) = cell('A', 7, 1); },
       "\x1b[H\x1b[37;44mA"},
      {"colours in ANSI order",
       [](Grid& g) {
         // Cell colours count blue as 1 and red as 4, ANSI the other way round, so those two bits
         // swap: 1 becomes 34, 3 becomes 36, 4 becomes 31. The bright bit 8 moves the base to 90,
         // so 9 is 8 + 1 and gives 94.
         g.at(1, 1) = cell('a', 1);
         g.at(1, 2) = cell('b', 3);
         g.at(1, 3) = cell('c', 4);
         g.at(1, 4) = cell('d', 6);
         g.at(1, 5) = cell('e', 9);
       },
       "\x1b[H\x1b[34ma\x1b[36mb\x1b[31mc\x1b[33md\x1b[94me"},
      {"blink on adds 5, blink off resets",
       [](Grid& g) {
         // Blink is ended by a full reset, which also drops both colours; that is why 37 and 40
         // are stated again after the 0.
         g.at(1, 1) = cell('A', 4, 0, true);
         g.at(1, 2) = cell('B');
       },
       "\x1b[H\x1b[31;5mA\x1b[0;37;40mB"},
      {"same attributes, no SGR",
       [](Grid& g) {
         g.at(1, 1) = cell('A');
         g.at(1, 2) = cell('B');
       },
       "\x1b[H\x1b[37mAB"},
      {"a short gap is drawn over",
       [](Grid& g) {
         // The unchanged blank in column 2 costs one byte to write again, while the shortest move
         // over it, CSI C, costs three.
         g.at(2, 1) = cell('A');
         g.at(2, 3) = cell('B');
       },
       "\x1b[2H\x1b[37mA B"},
      {"a long gap is moved over",
       [](Grid& g) {
         // Columns 2 to 9 are eight unchanged blanks: CSI 8C takes four bytes instead of eight.
         g.at(2, 1) = cell('A');
         g.at(2, 10) = cell('B');
       },
       "\x1b[2H\x1b[37mA\x1b[8CB"},
      {"after column 80 the position is set again",
       [](Grid& g) {
         // A character in column 80 leaves the terminal waiting to wrap, so the next cell is
         // reached by an absolute position and not by counting on where the cursor stands.
         g.at(1, 80) = cell('A');
         g.at(2, 1) = cell('B');
       },
       "\x1b[;80H\x1b[37mA\x1b[2HB"},
      {"next row start by CR LF",
       [](Grid& g) {
         // Column 79 leaves no wrap waiting, so CR LF is enough and is two bytes shorter than CSI
         // 3H.
         g.at(2, 79) = cell('A');
         g.at(3, 1) = cell('B');
       },
       "\x1b[2;79H\x1b[37mA\r\nB"},
      {"box drawing as UTF-8", [](Grid& g) { g.at(1, 1) = cell(char(201)); },
       "\x1b[H\x1b[37m\xe2\x95\x94"},
      {"escape code draws its arrow", [](Grid& g) { g.at(1, 1) = cell(27); },
       "\x1b[H\x1b[37m\xe2\x86\x90"},
      {"a blank in another foreground looks the same", [](Grid& g) { g.at(1, 1) = cell(' ', 12); },
       ""},
      {"a blank on another background sets only the background",
       [](Grid& g) { g.at(1, 1) = cell(' ', 12, 4); }, "\x1b[H\x1b[41m "},
      {"visible cursor",
       [](Grid& g) {
         g.cursorVisible = true;
         g.cursorRow = 5;
         g.cursorCol = 10;
       },
       "\x1b[5;10H\x1b[?25h"},
  };
  for (const Case& c : cases) {
    Primed p;
    c.change(p.grid);
    EXPECT_EQ(p.render(), c.expected) << c.name;
    // An unchanged grid must give no bytes at all, which also shows that the renderer recorded the
    // frame it just sent.
    EXPECT_EQ(p.render(), "") << c.name << ": nothing changed the second time";
  }
}

TEST(Renderer, MovesTheCursorTheShortestWay) {
  struct Case {
    int row, col;
    std::string expected;
  };
  // From row 5, column 11.
  const Case cases[] = {
      {5, 11, ""},       {5, 3, "\x1b[8D"},       {5, 1, "\r"},       {5, 2, "\x1b[9D"},
      {4, 11, "\x1b[A"}, {6, 1, "\r\n"},          {6, 11, "\x1b[B"},  {6, 2, "\r\n\x1b[C"},
      {1, 1, "\x1b[H"},  {20, 40, "\x1b[20;40H"}, {5, 20, "\x1b[9C"},
  };
  for (const Case& c : cases) {
    Primed p;
    // The cursor is made visible so that its position matters, and the first render parks it at
    // row 5, column 11; those bytes are dropped. The expected moves are the cheap ones from there:
    // to row 6, column 2, CR LF CSI C is five bytes against six for CSI 6;2H.
    p.grid.cursorVisible = true;
    p.grid.cursorRow = 5;
    p.grid.cursorCol = 11;
    p.render();
    p.grid.cursorRow = c.row;
    p.grid.cursorCol = c.col;
    EXPECT_EQ(p.render(), c.expected) << c.row << "," << c.col;
  }
}

TEST(Renderer, TypingNextToTheCursorNeedsNoMove) {
  Primed p;
  p.grid.cursorVisible = true;
  p.grid.cursorRow = 5;
  p.grid.cursorCol = 10;
  p.render();
  // Writing x at column 10 carries the terminal's cursor to column 11, just where the grid now
  // wants it.
  p.grid.at(5, 10) = cell('x');
  p.grid.cursorCol = 11;
  EXPECT_EQ(p.render(), "\x1b[37mx");
  p.grid.cursorVisible = false;
  EXPECT_EQ(p.render(), esc::kHideCursor);
}

TEST(Renderer, FirstRenderAndInvalidateEraseAndDrawEverything) {
  Renderer renderer(GlyphMode::utf8);
  Grid grid;
  grid.at(25, 80) = cell('Z', 2);
  std::string out;
  renderer.render(grid, out);
  // The reset has to precede the erase: on a terminal that erases in the current background, a
  // leftover colour would fill the screen.
  EXPECT_EQ(out.rfind("\x1b[0m\x1b[2J", 0), 0u) << "starts by resetting and erasing";
  VtScreen vt;
  vt.feed(out);
  EXPECT_TRUE(showsGrid(vt, grid, GlyphMode::utf8));

  // Without this call the unchanged grid would render to nothing; with it, the output must equal
  // the first frame byte for byte.
  renderer.invalidate();
  std::string again;
  renderer.render(grid, again);
  EXPECT_EQ(again, out);
}

TEST(Renderer, BottomRightCellNeverScrolls) {
  Renderer renderer(GlyphMode::utf8);
  Grid grid;
  grid.at(25, 79) = cell('Y');
  grid.at(25, 80) = cell('Z');
  std::string out;
  renderer.render(grid, out);
  grid.at(25, 80) = cell('z');
  grid.at(1, 1) = cell('A');
  // This frame is appended to the first, so the model sees both in a row. After the corner cell is
  // written a wrap is pending, and another character sent without a cursor move would scroll the
  // whole screen.
  renderer.render(grid, out);
  VtScreen vt;
  vt.feed(out);
  EXPECT_EQ(vt.scrolls(), 0);
  EXPECT_EQ(vt.wraps(), 0);
  EXPECT_TRUE(showsGrid(vt, grid, GlyphMode::utf8));
}

TEST(Renderer, EveryCodeDrawsAsAPrintableGlyph) {
  for (const GlyphMode mode : {GlyphMode::utf8, GlyphMode::ascii}) {
    Renderer renderer(mode);
    Grid grid;
    for (int code = 0; code < 256; ++code) {
      grid.cells[static_cast<std::size_t>(code)].code = static_cast<std::uint8_t>(code);
      // In ASCII mode one glyph must be one byte, or later columns would shift. UTF-8 glyphs may
      // take several, so they are checked only through the model below.
      if (mode == GlyphMode::ascii) {
        const std::string& g = renderer.glyph(static_cast<std::uint8_t>(code));
        ASSERT_EQ(g.size(), 1u) << code;
        EXPECT_TRUE(g[0] >= 0x20 && g[0] <= 0x7e) << code;
      }
    }
    std::string out;
    renderer.render(grid, out);
    EXPECT_TRUE(onlySafeBytes(out));
    VtScreen vt;
    vt.feed(out);
    EXPECT_TRUE(vt.errors().empty()) << vt.errors().front();
    EXPECT_TRUE(showsGrid(vt, grid, mode));
  }
}

TEST(Renderer, AsciiModeDrawsLookAlikes) {
  Renderer renderer(GlyphMode::ascii);
  Grid grid;
  grid.at(1, 1) = cell(char(201));  // double top-left corner
  grid.at(1, 2) = cell(char(205));  // double horizontal
  grid.at(1, 3) = cell(char(24));   // up arrow
  std::string out;
  renderer.render(grid, out);
  for (const char c : out) EXPECT_LT(static_cast<unsigned char>(c), 0x80);
  VtScreen vt;
  vt.feed(out);
  EXPECT_EQ(vt.rowText(1).substr(0, 3),
            (std::u32string{char32_t(asciiLookAlike(201)), char32_t(asciiLookAlike(205)),
                            char32_t(asciiLookAlike(24))}));
}

// Random grids, each drawn over the last, must leave the terminal showing the
// newest; a small palette makes runs of equal attributes common.
TEST(Renderer, RandomSequencesShowEachGrid) {
  // The seed is fixed so that a failure can be repeated. The same generator runs on through all
  // setups and modes, so adding, removing or reordering a pick changes every grid after it.
  Pick pick(12345);
  const std::uint8_t codes[] = {' ', ' ', 'A', 'b', '7', 201, 205, 186, 176, 219, 24, 27, 0, 255};
  const std::uint8_t fgs[] = {7, 7, 2, 14, 15, 0, 8, 12};
  const std::uint8_t bgs[] = {0, 0, 0, 4, 1};
  auto change = [&](Grid& grid) {
    const int kind = pick(8);
    if (kind == 0) {
      // Most of the screen blank, as after a clear.
      grid.cells.fill(Cell{' ', fgs[pick(std::size(fgs))], bgs[pick(std::size(bgs))], false});
    }
    // One kind in eight makes 2000 runs, enough to redraw most of the screen; the others make few,
    // possibly none, so that some steps move only the cursor.
    const int changes = kind == 1 ? 2000 : pick(60);
    for (int i = 0; i < changes; ++i) {
      const int row = 1 + pick(kRows);
      const int col = 1 + pick(kCols);
      const int run = 1 + (pick(3) == 0 ? pick(80) : pick(6));
      const Cell c{codes[pick(std::size(codes))], fgs[pick(std::size(fgs))],
                   bgs[pick(std::size(bgs))], pick(8) == 0};
      for (int k = 0; k < run && col + k <= kCols; ++k) grid.at(row, col + k) = c;
    }
    grid.cursorVisible = pick(2) == 0;
    grid.cursorRow = 1 + pick(kRows);
    grid.cursorCol = 1 + pick(kCols);
  };
  for (const EraseSetup& setup : kEraseSetups) {
    for (const GlyphMode mode : {GlyphMode::utf8, GlyphMode::ascii}) {
      SCOPED_TRACE(setup.name);
      ASSERT_TRUE(showsEachRandomGrid(mode, ColorMode::bright, setup, 300, pick, change));
    }
  }
}

// A screen of text, a row of it in another background.
Grid busyScreen() {
  // Neighbouring cells always differ and none is blank, so any blank in a later frame is a real
  // change. Row 3 alone has background 4, for the coloured case.
  Grid grid;
  for (int row = 1; row <= kRows; ++row) {
    for (int col = 1; col <= kCols; ++col) {
      grid.at(row, col) = cell(static_cast<char>('a' + (row + col) % 26), 7, row == 3 ? 4 : 0);
    }
  }
  return grid;
}

TEST(Renderer, BlanksAreErasedWhereTheTerminalErasesInTheBackground) {
  struct Case {
    const char* name;
    Grid before;
    void (*change)(Grid&);
    std::size_t atMost;  // bytes with bce on 80x25
  };
  const Case cases[] = {
      {"a cleared screen", busyScreen(), [](Grid& g) { g.cells.fill(cell(' ')); }, 12},
      {"a screen cleared to another background", busyScreen(),
       [](Grid& g) { g.cells.fill(cell(' ', 7, 4)); }, 12},
      {"a row's end", busyScreen(),
       [](Grid& g) {
         for (int col = 30; col <= kCols; ++col) g.at(10, col) = cell(' ');
       },
       12},
      {"a memo row between borders", busyScreen(),
       [](Grid& g) {
         // Column 80 keeps its letter, so an erase to the row's end would take too much. A
         // position of 8 bytes and an ECH for 39 cells of 5 make 13, within the limit of 14.
         for (int col = 41; col <= 79; ++col) g.at(16, col) = cell(' ');
       },
       14},
      {"a blank run on a coloured row", busyScreen(),
       [](Grid& g) {
         // The limit of 17 is a position (7 bytes), the background SGR 41 (5) and an ECH for 31
         // cells (5).
         for (int col = 10; col <= 40; ++col) g.at(3, col) = cell(' ', 7, 4);
       },
       17},
  };
  for (const Case& c : cases) {
    for (const EraseSetup& setup : kEraseSetups) {
      SCOPED_TRACE(std::string(c.name) + ", " + setup.name);
      Renderer renderer = rendererFor(GlyphMode::utf8, setup);
      VtScreen vt(setup.rows, setup.cols, setup.backgroundErase);
      std::string out;
      renderer.render(c.before, out);
      vt.feed(out);
      Grid after = c.before;
      c.change(after);
      // Only the output is cleared, so the size below counts the second frame alone; the model
      // keeps the first frame's picture to draw over.
      out.clear();
      renderer.render(after, out);
      vt.feed(out);
      EXPECT_TRUE(showsGrid(vt, after, GlyphMode::utf8));
      EXPECT_TRUE(outsideKeepsTheDefault(vt, setup));
      // The byte limits hold only where erasing takes the background and the terminal is exactly
      // as wide as the grid; other setups need only show the right picture.
      if (setup.backgroundErase && setup.cols == kCols) {
        EXPECT_LE(out.size(), c.atMost) << out;
      }
    }
  }
}

TEST(Renderer, TheFirstFrameErasesInTheCommonestBackgroundAndDrawsOnlyWhatIsNotBlank) {
  Grid grid;
  grid.cells.fill(cell(' ', 7, 4));
  grid.at(12, 30) = cell('H', 14, 4);
  grid.at(12, 31) = cell('i', 14, 4);
  Renderer renderer(GlyphMode::utf8);
  renderer.setBackgroundErase(true);
  std::string out;
  renderer.render(grid, out);
  // Background 4 is ANSI 41 and is set before the erase, so the erase paints every blank. Only the
  // two letters remain; they need just their foreground, 14 as 93, because 41 is still in force.
  EXPECT_EQ(out, "\x1b[0;41m\x1b[2J\x1b[12;30H\x1b[93mHi\x1b[?25l");
  VtScreen vt;
  vt.feed(out);
  EXPECT_TRUE(showsGrid(vt, grid, GlyphMode::utf8));
}

}  // namespace
}  // namespace kl
