// The two colour modes besides the default: bright colours as bold for a
// terminal of eight colours, and no colour codes at all for a terminal that
// has none.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "core/cp437.h"
#include "platform/terminal/renderer.h"
#include "vt_screen.h"

namespace kl {
namespace {

using test::VtScreen;

// ANSI colour of each CGA colour, written out independently of the renderer.
constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

Cell cell(char code, int fg, int bg, bool blink = false) {
  return Cell{static_cast<std::uint8_t>(code), static_cast<std::uint8_t>(fg),
              static_cast<std::uint8_t>(bg), blink};
}

// The bytes of one render after the blank grid has been drawn.
std::string changes(ColorMode colors, const std::vector<std::pair<int, Cell>>& cells) {
  Renderer renderer(GlyphMode::utf8, colors);
  Grid grid;
  std::string out;
  renderer.render(grid, out);
  for (const auto& [col, c] : cells) grid.at(1, col) = c;
  out.clear();
  renderer.render(grid, out);
  return out;
}

TEST(RendererColors, EachModeSendsItsOwnCodes) {
  // Yellow on red, then brown on red: the bright colour and the one below it.
  const std::vector<std::pair<int, Cell>> two = {{1, cell('A', 14, 4)}, {2, cell('B', 6, 4)}};
  EXPECT_EQ(changes(ColorMode::bright, two), "\x1b[H\x1b[93;41mA\x1b[33mB");
  // Bold can only be cleared by a reset.
  EXPECT_EQ(changes(ColorMode::eight, two), "\x1b[H\x1b[1;33;41mA\x1b[0;33;41mB");
  // Without colour the red background is reverse video; white on black is plain.
  EXPECT_EQ(changes(ColorMode::none, {{1, cell('A', 14, 4)}, {2, cell('B', 7, 0)}}),
            "\x1b[H\x1b[7mA\x1b[0mB");
  // Blinking black on black, the game's eraser, stays invisible without colour.
  EXPECT_EQ(changes(ColorMode::none, {{1, cell('C', 0, 0, true)}}), "");
  EXPECT_EQ(changes(ColorMode::none, {{1, cell('C', 4, 4)}, {2, cell('D', 12, 0, true)}}),
            "\x1b[H\x1b[7m \x1b[0;5mD");
}

// What the eye sees of a grid cell in a mode, on the model terminal.
::testing::AssertionResult showsCell(const test::VtCell& got, const Cell& want, ColorMode colors) {
  const bool invisible = colors == ColorMode::none && want.fg == want.bg;
  const char32_t glyph = invisible ? U' ' : cp437ToUnicode(want.code);
  bool same = got.ch == glyph;
  if (colors == ColorMode::none) {
    same = same && got.fg == -1 && got.bg == -1 && got.reverse == (want.bg != 0);
    if (glyph != U' ') same = same && got.blink == want.blink && !got.bold;
  } else {
    same = same && got.bg == kAnsi[want.bg] && !got.reverse;
    if (glyph != U' ') {
      same = same && got.fg == kAnsi[want.fg & 7] + (want.fg >= 8 ? 8 : 0) && got.bold == false &&
             got.blink == want.blink;
    }
  }
  if (same) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "want code " << int(want.code) << " fg " << int(want.fg) << " bg " << int(want.bg)
         << " blink " << want.blink << "; shown U+" << std::hex << std::uint32_t(got.ch) << std::dec
         << " fg " << got.fg << " bg " << got.bg << " bold " << got.bold << " reverse "
         << got.reverse << " blink " << got.blink;
}

// The eight-colour terminal shows a bold colour 0-7 as its bright form.
test::VtCell asEightColourTerminalShowsIt(test::VtCell c) {
  if (c.bold && c.fg >= 0 && c.fg < 8) c.fg += 8;
  c.bold = false;
  return c;
}

// Random grids, each drawn over the last, leave the terminal showing the newest
// in every mode, with or without background erase, and a terminal without
// colour never gets a colour code.
TEST(RendererColors, RandomSequencesShowEachGridInEveryMode) {
  const std::uint8_t codes[] = {' ', ' ', 'A', 'b', 201, 219, 0};
  const std::uint8_t fgs[] = {7, 7, 0, 4, 6, 8, 12, 14, 15};
  const std::uint8_t bgs[] = {0, 0, 0, 4, 7};
  for (const auto& [colors, backgroundErase] :
       {std::pair{ColorMode::eight, false}, std::pair{ColorMode::eight, true},
        std::pair{ColorMode::none, false}, std::pair{ColorMode::none, true}}) {
    SCOPED_TRACE(backgroundErase ? "bce" : "no bce");
    std::mt19937 rng(777);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    Renderer renderer(GlyphMode::utf8, colors);
    renderer.setBackgroundErase(backgroundErase);
    VtScreen vt(kRows, kCols, backgroundErase);
    Grid grid;
    for (int step = 0; step < 200; ++step) {
      const int changes = pick(4) == 0 ? 2000 : pick(60);
      for (int i = 0; i < changes; ++i) {
        const int row = 1 + pick(kRows);
        const int col = 1 + pick(kCols);
        const Cell c{codes[pick(std::size(codes))], fgs[pick(std::size(fgs))],
                     bgs[pick(std::size(bgs))], pick(8) == 0};
        for (int k = 0; k < 1 + pick(6) && col + k <= kCols; ++k) grid.at(row, col + k) = c;
      }
      if (pick(40) == 0) renderer.invalidate();
      std::string out;
      renderer.render(grid, out);
      for (std::size_t at = out.find("\x1b["); at != std::string::npos;
           at = out.find("\x1b[", at + 1)) {
        const std::size_t end = out.find_first_of("ABCDHJKXhlm", at + 2);
        if (out[end] != 'm') continue;
        const std::string params = out.substr(at + 2, end - at - 2) + ";";
        for (std::size_t p = 0, q; (q = params.find(';', p)) != std::string::npos; p = q + 1) {
          const int v = std::stoi(params.substr(p, q - p));
          // Without colour: reset, blink and reverse only. With eight: no bright codes.
          const bool allowed = colors == ColorMode::none
                                   ? v == 0 || v == 5 || v == 7
                                   : v == 0 || v == 1 || v == 5 || (v >= 30 && v <= 47);
          ASSERT_TRUE(allowed) << "SGR " << v << " at step " << step;
        }
      }
      vt.feed(out);
      ASSERT_TRUE(vt.errors().empty()) << vt.errors().front();
      for (int row = 1; row <= kRows; ++row) {
        for (int col = 1; col <= kCols; ++col) {
          test::VtCell shown = vt.at(row, col);
          if (colors == ColorMode::eight) shown = asEightColourTerminalShowsIt(shown);
          ASSERT_TRUE(showsCell(shown, grid.at(row, col), colors))
              << "step " << step << " cell " << row << "," << col;
        }
      }
    }
  }
}

}  // namespace
}  // namespace kl
