#pragma once
// Reading the console's grid the way a player sees it.
#include <string>

#include "core/cp437.h"
#include "core/grid.h"

namespace kl::test {

// Columns from..to (1-based, inclusive) of a row, as UTF-8 glyphs.
inline std::string rowText(const Grid& grid, int row, int from = 1, int to = kCols) {
  std::string out;
  for (int col = from; col <= to; ++col) {
    std::uint8_t code = grid.at(row, col).code;
    out += code == 0 ? std::string(" ") : utf8Encode(cp437ToUnicode(code));
  }
  return out;
}

// The text of `length` cells starting at row, col.
inline std::string textAt(const Grid& grid, int row, int col, int length) {
  return rowText(grid, row, col, col + length - 1);
}

// Foreground, background and blink of a cell as "fg/bg" or "fg/bg blink".
inline std::string colorAt(const Grid& grid, int row, int col) {
  const Cell& c = grid.at(row, col);
  return std::to_string(c.fg) + "/" + std::to_string(c.bg) + (c.blink ? " blink" : "");
}

}  // namespace kl::test
