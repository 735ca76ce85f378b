// The two colour modes besides the default: bright colours as bold for a
// terminal of eight colours, and no colour codes at all for a terminal that
// has none.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/terminal/renderer.h"
#include "renderer_checks.h"

namespace kl {
namespace {

using test::cell;
using test::EraseSetup;
using test::kEraseSetups;
using test::Pick;
using test::Primed;
using test::showsEachRandomGrid;

// The bytes of one render after the blank grid has been drawn.
std::string changes(ColorMode colors, const std::vector<std::pair<int, Cell>>& cells) {
  Primed p(colors);
  for (const auto& [col, c] : cells) p.grid.at(1, col) = c;
  return p.render();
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

// Random grids, each drawn over the last, leave the terminal showing the newest
// in every mode, with or without background erase, and a terminal without
// colour never gets a colour code.
TEST(RendererColors, RandomSequencesShowEachGridInEveryMode) {
  const std::uint8_t codes[] = {' ', ' ', 'A', 'b', 201, 219, 0};
  const std::uint8_t fgs[] = {7, 7, 0, 4, 6, 8, 12, 14, 15};
  const std::uint8_t bgs[] = {0, 0, 0, 4, 7};
  for (const ColorMode colors : {ColorMode::eight, ColorMode::none}) {
    for (const EraseSetup& setup : kEraseSetups) {
      SCOPED_TRACE(std::string(colors == ColorMode::eight ? "eight colours, " : "no colour, ") +
                   setup.name);
      Pick pick(777);
      auto change = [&](Grid& grid) {
        const int changes = pick(4) == 0 ? 2000 : pick(60);
        for (int i = 0; i < changes; ++i) {
          const int row = 1 + pick(kRows);
          const int col = 1 + pick(kCols);
          const Cell c{codes[pick(std::size(codes))], fgs[pick(std::size(fgs))],
                       bgs[pick(std::size(bgs))], pick(8) == 0};
          for (int k = 0; k < 1 + pick(6) && col + k <= kCols; ++k) grid.at(row, col + k) = c;
        }
      };
      ASSERT_TRUE(showsEachRandomGrid(GlyphMode::utf8, colors, setup, 200, pick, change));
    }
  }
}

}  // namespace
}  // namespace kl
