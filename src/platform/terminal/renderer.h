#pragma once
// Turns grids into terminal output. It keeps a copy of what the terminal
// shows and sends only what changed: the cells that differ, one SGR per change
// of attributes with only the fields that changed, and the cheapest cursor
// move between them. Where the terminal erases in the current background,
// runs of blanks are erased rather than written. It sends only the sequences
// the terminal's description lists, and does without the others.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "core/grid.h"
#include "platform/terminal/color_mode.h"
#include "platform/terminal/terminfo.h"

namespace kl {

class Renderer {
 public:
  explicit Renderer(GlyphMode mode, ColorMode colors = ColorMode::bright);

  // Appends to out the bytes that bring the terminal from what it shows to
  // grid, cursor and its visibility included.
  void render(const Grid& grid, std::string& out);

  // Forgets what the terminal shows: the next render erases the display and
  // draws every cell.
  void invalidate();

  // What the terminal has: its erase in the current background and the
  // sequences it takes. By default every sequence and no background erase.
  void setAbilities(const TerminalAbilities& abilities) { abilities_ = abilities; }
  // Whether erasing fills cells with the current background colour (the
  // terminal's bce); without it blanks are always written as spaces.
  void setBackgroundErase(bool on) { abilities_.backgroundErase = on; }
  // The terminal's size: erasing to the end of a row or the whole display is
  // used only when that cannot reach past the 80x25 cells drawn.
  void setScreenSize(int rows, int cols) {
    screenRows_ = rows;
    screenCols_ = cols;
  }

  // The bytes drawn for a code.
  const std::string& glyph(std::uint8_t code) const { return glyphs_[code]; }

  // The ANSI colour number (0-7) of a CGA colour (0-7).
  static int ansiColor(int cga);

 private:
  // The terminal's current attributes; -1 is the terminal's own default colour.
  struct Pen {
    int fg = -1;
    int bg = -1;
    bool blink = false;
    bool bold = false;
    bool reverse = false;
  };

  // The attributes a cell is drawn with in the colour mode.
  Pen penFor(const Cell& cell) const;
  // Without colours a character in its own background colour would show, so
  // it counts as a blank.
  bool isBlank(const Cell& cell) const {
    return blankGlyph_[cell.code] || (colors_ == ColorMode::none && cell.fg == cell.bg);
  }
  const std::string& shownGlyph(const Cell& cell) const {
    return isBlank(cell) ? blank_ : glyphs_[cell.code];
  }
  // Whether two cells look the same on the screen: a blank shows only its background.
  bool looksSame(const Cell& a, const Cell& b) const;
  // Whether the cell can be drawn with the current pen as it is.
  bool penFits(const Cell& cell) const;
  void setPen(const Cell& cell, std::string& out);
  // The shortest bytes that take the terminal cursor to row, col.
  std::string cheapestMove(int row, int col) const;
  // Takes the cursor to row, col, on the same row by redrawing the cells in
  // between when that is shorter.
  void moveTo(const Grid& grid, int row, int col, std::string& out);
  void drawCell(const Grid& grid, int row, int col, std::string& out);

  // Whether the cell can be made by erasing with the pen set for it: erasing
  // never makes reverse video, and a colour only where the terminal erases
  // in the current background.
  bool erasable(const Cell& cell) const {
    if (!isBlank(cell)) return false;
    const Pen pen = penFor(cell);
    return !pen.reverse && (abilities_.backgroundErase || pen.bg < 0);
  }
  bool mayEraseRowEnd() const { return abilities_.eraseRowEnd && screenCols_ == kCols; }
  bool canEraseDisplay() const { return abilities_.eraseDisplay || abilities_.eraseBelow; }
  bool mayEraseDisplay() const {
    return canEraseDisplay() && screenCols_ == kCols && screenRows_ == kRows;
  }
  // Erases the whole display in the current pen, with ED 2 or else from
  // the top left corner down.
  void appendEraseDisplay(std::string& out);
  // Whether the row's cells are those shown, all alike to the byte: the
  // quick test before any cell is compared by its looks.
  bool rowUnchanged(const Grid& grid, int row) const;
  int changedCells(const Grid& grid) const;
  // The whole display erased as most blanks of the grid look.
  void eraseDisplay(const Grid& grid, std::string& out);
  // Brings every changed cell up to date, erasing runs of blanks when cheaper.
  void drawChanges(const Grid& grid, std::string& out);
  // From a changed blank at row, col: erases the run of blanks there when that
  // is cheaper than writing it and returns the column after it, else 0.
  int eraseRun(const Grid& grid, int row, int col, std::string& out);
  void placeCursor(const Grid& grid, std::string& out);

  std::array<std::string, 256> glyphs_;
  std::array<bool, 256> blankGlyph_{};
  std::string blank_ = " ";
  ColorMode colors_;

  Grid shown_;
  bool shownKnown_ = false;
  std::optional<Pen> pen_;  // empty when the terminal's attributes are unknown
  // The terminal cursor; unknown after column 80 is written (a wrap may be pending).
  bool cursorKnown_ = false;
  int row_ = 1;
  int col_ = 1;
  std::optional<bool> cursorVisible_;

  TerminalAbilities abilities_;
  int screenRows_ = kRows;
  int screenCols_ = kCols;
};

}  // namespace kl
