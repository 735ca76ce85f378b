#include "platform/terminal/renderer.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "core/cp437.h"
#include "platform/terminal/escapes.h"

namespace kl {

namespace {

// Code page 437 colour order (black, blue, green, cyan, red, magenta, brown,
// white) to ANSI order (black, red, green, yellow, blue, magenta, cyan, white).
constexpr std::array<int, 8> kCgaToAnsi{0, 4, 2, 6, 1, 5, 3, 7};

// A glyph must never reach the terminal as a control character; one that
// would is drawn as a blank.
std::string utf8Glyph(std::uint8_t code) {
  const char32_t point = cp437ToUnicode(code);
  if (point < 0x20 || (point >= 0x7f && point < 0xa0)) return " ";
  return utf8Encode(point);
}

std::string asciiGlyph(std::uint8_t code) {
  const char c = asciiLookAlike(code);
  if (c < 0x20 || c > 0x7e) return "?";
  return std::string(1, c);
}

void appendParam(std::string& out, bool& first, int value) {
  out += first ? esc::kCsi : std::string_view(";");
  first = false;
  out += std::to_string(value);
}

}  // namespace

Renderer::Renderer(GlyphMode mode, ColorMode colors) : colors_(colors) {
  for (int code = 0; code < 256; ++code) {
    const auto c = static_cast<std::uint8_t>(code);
    glyphs_[c] = mode == GlyphMode::utf8 ? utf8Glyph(c) : asciiGlyph(c);
    blankGlyph_[c] = glyphs_[c] == " ";
  }
}

int Renderer::ansiColor(int cga) {
  return kCgaToAnsi[static_cast<std::size_t>(cga & 7)];
}

void Renderer::invalidate() {
  shownKnown_ = false;
  pen_.reset();
  cursorKnown_ = false;
  cursorVisible_.reset();
}

bool Renderer::looksSame(const Cell& a, const Cell& b) const {
  // The cheap tests first: every cell of the screen is compared each frame.
  if (a == b) return true;
  const bool blank = isBlank(a);
  if (blank != isBlank(b)) return false;
  if (!blank && a.code != b.code && glyphs_[a.code] != glyphs_[b.code]) return false;
  const Pen pa = penFor(a);
  const Pen pb = penFor(b);
  if (pa.bg != pb.bg || pa.reverse != pb.reverse) return false;
  return blank || (pa.fg == pb.fg && pa.blink == pb.blink && pa.bold == pb.bold);
}

Renderer::Pen Renderer::penFor(const Cell& cell) const {
  Pen pen;
  // An attribute the terminal lacks is left out; the cell shows without it.
  pen.blink = cell.blink && abilities_.blink;
  switch (colors_) {
    case ColorMode::bright:
    case ColorMode::eight:
      pen.fg = cell.fg;
      pen.bg = cell.bg;
      pen.bold = colors_ == ColorMode::eight && cell.fg >= 8 && abilities_.bold;
      break;
    case ColorMode::none:
      pen.reverse = cell.bg != 0 && abilities_.reverse;
      break;
  }
  return pen;
}

bool Renderer::penFits(const Cell& cell) const {
  if (!pen_) return false;
  const Pen want = penFor(cell);
  if (pen_->bg != want.bg || pen_->reverse != want.reverse) return false;
  return isBlank(cell) ||
         (pen_->fg == want.fg && pen_->blink == want.blink && pen_->bold == want.bold);
}

void Renderer::setPen(const Cell& cell, std::string& out) {
  if (penFits(cell)) return;
  const Pen want = penFor(cell);
  // A blank shows only its background, so it keeps whatever foreground, bold
  // and blink the pen has.
  const bool blank = isBlank(cell);
  bool first = true;
  // Blink, bold and reverse can only be cleared by a reset, which clears the
  // colours too.
  if (!pen_ || (pen_->reverse && !want.reverse) ||
      (!blank && ((pen_->blink && !want.blink) || (pen_->bold && !want.bold)))) {
    appendParam(out, first, esc::kSgrReset);
    pen_ = Pen{};
  }
  if (!blank && want.bold && !pen_->bold) {
    appendParam(out, first, esc::kSgrBold);
    pen_->bold = true;
  }
  if (!blank && pen_->fg != want.fg) {
    const int ansi = ansiColor(want.fg);
    appendParam(out, first,
                want.fg < 8 || colors_ == ColorMode::eight ? esc::kSgrForeground + ansi
                                                           : esc::kSgrBrightForeground + ansi);
    pen_->fg = want.fg;
  }
  if (pen_->bg != want.bg) {
    appendParam(out, first, esc::kSgrBackground + ansiColor(want.bg));
    pen_->bg = want.bg;
  }
  if (want.reverse && !pen_->reverse) {
    appendParam(out, first, esc::kSgrReverse);
    pen_->reverse = true;
  }
  if (!blank && want.blink && !pen_->blink) {
    appendParam(out, first, esc::kSgrBlink);
    pen_->blink = true;
  }
  if (!first) out += esc::kSgrFinal;
}

std::string Renderer::cheapestMove(int row, int col) const {
  std::string best;
  if (cursorKnown_ && row_ == row && col_ == col) return best;
  esc::appendPosition(best, row, col);
  if (!cursorKnown_) return best;

  if (!abilities_.relativeMoves) {
    // Only a carriage return and a line feed then, where they reach.
    if (col == 1 && (row == row_ || row == row_ + 1)) {
      std::string candidate(row == row_ ? esc::kCarriageReturn : esc::kNewLine);
      if (candidate.size() < best.size()) best = candidate;
    }
    return best;
  }

  std::string vertical;
  if (row > row_) esc::appendMove(vertical, row - row_, esc::kCursorDown);
  if (row < row_) esc::appendMove(vertical, row_ - row, esc::kCursorUp);
  std::string fromLeft;  // the rest of the move once in column 1
  if (col > 1) esc::appendMove(fromLeft, col - 1, esc::kCursorForward);

  std::string candidate = vertical;
  if (col > col_) esc::appendMove(candidate, col - col_, esc::kCursorForward);
  if (col < col_) esc::appendMove(candidate, col_ - col, esc::kCursorBackward);
  if (candidate.size() < best.size()) best = candidate;

  candidate = vertical;
  candidate += esc::kCarriageReturn;
  candidate += fromLeft;
  if (candidate.size() < best.size()) best = candidate;

  if (row == row_ + 1) {
    // Never from the bottom row, so the line feed cannot scroll.
    candidate = esc::kNewLine;
    candidate += fromLeft;
    if (candidate.size() < best.size()) best = candidate;
  }
  return best;
}

void Renderer::moveTo(const Grid& grid, int row, int col, std::string& out) {
  if (cursorKnown_ && row_ == row && col_ == col) return;
  const std::string move = cheapestMove(row, col);
  if (cursorKnown_ && row_ == row && col_ < col) {
    // Redrawing a short run of unchanged cells can be cheaper than moving over it.
    std::size_t bytes = 0;
    bool fits = true;
    for (int c = col_; c < col && fits; ++c) {
      fits = penFits(grid.at(row, c));
      bytes += shownGlyph(grid.at(row, c)).size();
    }
    if (fits && bytes <= move.size()) {
      for (int c = col_; c < col; ++c) drawCell(grid, row, c, out);
      return;
    }
  }
  out += move;
  row_ = row;
  col_ = col;
  cursorKnown_ = true;
}

void Renderer::drawCell(const Grid& grid, int row, int col, std::string& out) {
  const Cell& cell = grid.at(row, col);
  setPen(cell, out);
  out += shownGlyph(cell);
  shown_.at(row, col) = cell;
  if (col == kCols) {
    // The terminal may now be waiting to wrap, or past column 80 on a wider
    // screen: its cursor column is no longer known.
    cursorKnown_ = false;
  } else {
    col_ = col + 1;
  }
}

bool Renderer::rowUnchanged(const Grid& grid, int row) const {
  // Cells without padding: equal bytes are equal cells.
  static_assert(sizeof(Cell) == 4 && std::is_trivially_copyable_v<Cell>);
  const auto first = static_cast<std::size_t>((row - 1) * kCols);
  return std::memcmp(&grid.cells[first], &shown_.cells[first], kCols * sizeof(Cell)) == 0;
}

int Renderer::changedCells(const Grid& grid) const {
  int changed = 0;
  for (int row = 1; row <= kRows; ++row) {
    if (rowUnchanged(grid, row)) continue;
    for (int col = 1; col <= kCols; ++col)
      changed += looksSame(shown_.at(row, col), grid.at(row, col)) ? 0 : 1;
  }
  return changed;
}

void Renderer::appendEraseDisplay(std::string& out) {
  if (abilities_.eraseDisplay) {
    out += esc::kEraseDisplay;
    return;
  }
  out += esc::kHome;
  out += esc::kEraseBelow;
  row_ = 1;
  col_ = 1;
  cursorKnown_ = true;
}

void Renderer::eraseDisplay(const Grid& grid, std::string& out) {
  // Blanks counted by the background they show, the default one first.
  std::array<int, 9> counts{};
  std::array<Cell, 9> looks{};
  for (const Cell& cell : grid.cells) {
    if (!erasable(cell)) continue;
    const auto key = static_cast<std::size_t>(penFor(cell).bg + 1);
    if (counts[key]++ == 0) looks[key] = cell;
  }
  const auto commonest =
      static_cast<std::size_t>(std::max_element(counts.begin(), counts.end()) - counts.begin());
  const Cell blank = counts[commonest] > 0 ? looks[commonest] : Cell{' ', 7, 0, false};
  setPen(blank, out);
  appendEraseDisplay(out);
  shown_.cells.fill(blank);
  shownKnown_ = true;
}

int Renderer::eraseRun(const Grid& grid, int row, int col, std::string& out) {
  const Cell& first = grid.at(row, col);
  const int background = penFor(first).bg;
  auto sameBlank = [&](int c) {
    const Cell& cell = grid.at(row, c);
    return erasable(cell) && penFor(cell).bg == background;
  };
  auto changed = [&](int c) {
    return !shownKnown_ || !looksSame(shown_.at(row, c), grid.at(row, c));
  };
  int end = col;   // the run of blanks is [col, end)
  int last = col;  // its last cell that needs changing
  while (end <= kCols && sameBlank(end)) {
    if (changed(end)) last = end;
    ++end;
  }
  const int count = last - col + 1;  // the bytes spaces would take

  std::string erase;
  int after = 0;
  if (end > kCols && mayEraseRowEnd()) {
    erase = esc::kEraseRowEnd;
    after = kCols + 1;
  } else if (abilities_.eraseCharacters) {
    esc::appendMove(erase, count, esc::kEraseCharacters);
    after = last + 1;
  } else {
    return 0;  // spaces, then
  }
  // Erasing leaves the cursor at the run's start: the next change on the row
  // may then need a longer move.
  std::size_t penalty = 0;
  int next = after;
  while (next <= kCols && !changed(next)) ++next;
  if (next <= kCols) {
    std::string fromStart;
    std::string fromEnd;
    esc::appendMove(fromStart, next - col, esc::kCursorForward);
    if (next > last + 1) esc::appendMove(fromEnd, next - last - 1, esc::kCursorForward);
    penalty = fromStart.size() - fromEnd.size();
  }
  if (erase.size() + penalty >= static_cast<std::size_t>(count)) return 0;

  moveTo(grid, row, col, out);
  setPen(first, out);
  out += erase;
  for (int c = col; c < after; ++c) shown_.at(row, c) = grid.at(row, c);
  return after;
}

void Renderer::drawChanges(const Grid& grid, std::string& out) {
  for (int row = 1; row <= kRows; ++row) {
    // Most rows of a frame are as the last one left them.
    if (shownKnown_ && rowUnchanged(grid, row)) continue;
    for (int col = 1; col <= kCols;) {
      Cell& shown = shown_.at(row, col);
      if (shownKnown_ && looksSame(shown, grid.at(row, col))) {
        // Taken as it is, so that the next frame finds it equal at once.
        shown = grid.at(row, col);
        ++col;
        continue;
      }
      if (erasable(grid.at(row, col))) {
        if (const int after = eraseRun(grid, row, col, out)) {
          col = after;
          continue;
        }
      }
      moveTo(grid, row, col, out);
      drawCell(grid, row, col, out);
      ++col;
    }
  }
  shownKnown_ = true;
}

void Renderer::placeCursor(const Grid& grid, std::string& out) {
  if (grid.cursorVisible) {
    out += cheapestMove(grid.cursorRow, grid.cursorCol);
    row_ = grid.cursorRow;
    col_ = grid.cursorCol;
    cursorKnown_ = true;
  }
  // A terminal that cannot hide its cursor shows it all the time.
  if (abilities_.cursorVisibility && cursorVisible_ != grid.cursorVisible) {
    out += grid.cursorVisible ? esc::kShowCursor : esc::kHideCursor;
    cursorVisible_ = grid.cursorVisible;
  }
}

void Renderer::render(const Grid& grid, std::string& out) {
  // A fifth of the screen: below that, erasing it all never pays.
  constexpr int kManyChanges = kRows * kCols / 5;
  const bool mayErase = abilities_.backgroundErase && mayEraseDisplay();
  if (!shownKnown_) {
    if (mayErase) {
      pen_.reset();
      eraseDisplay(grid, out);
    } else {
      // Reset first so the erase leaves the default background, also outside
      // the 80x25 area; then every cell is drawn.
      out += esc::kResetAttributes;
      pen_ = Pen{};
      if (canEraseDisplay()) {
        appendEraseDisplay(out);
        // Without colours every blank on black looks as the erase left the
        // cells: those need nothing more, not even a row's erase.
        if (colors_ == ColorMode::none) {
          shown_.cells.fill(Cell{});
          shownKnown_ = true;
        }
      }
    }
    drawChanges(grid, out);
  } else if (mayErase && changedCells(grid) >= kManyChanges) {
    // A screen that changes much may be cheaper drawn on an erased one.
    Renderer erased = *this;
    std::string viaErase;
    erased.eraseDisplay(grid, viaErase);
    erased.drawChanges(grid, viaErase);
    std::string direct;
    drawChanges(grid, direct);
    if (viaErase.size() < direct.size()) {
      *this = std::move(erased);
      out += viaErase;
    } else {
      out += direct;
    }
  } else {
    drawChanges(grid, out);
  }
  placeCursor(grid, out);
}

}  // namespace kl
