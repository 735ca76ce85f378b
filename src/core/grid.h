#pragma once
// The 25x80 text screen as the game sees it: one code page 437 code and one
// attribute per cell, plus the cursor.
#include <array>
#include <cstdint>

namespace kl {

inline constexpr int kRows = 25;
inline constexpr int kCols = 80;

struct Cell {
  std::uint8_t code = ' ';  // code page 437
  std::uint8_t fg = 7;      // 0-15
  std::uint8_t bg = 0;      // 0-7
  bool blink = false;
  friend bool operator==(const Cell&, const Cell&) = default;
};

struct Grid {
  std::array<Cell, kRows * kCols> cells{};
  int cursorRow = 1;  // 1-25
  int cursorCol = 1;  // 1-80
  bool cursorVisible = false;

  // Rows and columns count from 1.
  Cell& at(int row, int col) {
    return cells[static_cast<std::size_t>((row - 1) * kCols + col - 1)];
  }
  const Cell& at(int row, int col) const {
    return cells[static_cast<std::size_t>((row - 1) * kCols + col - 1)];
  }
};

}  // namespace kl
