/*
 * Keeps the text screen as a grid of cells in memory and carries keys, tones, pauses and file
 * calls between the game and the platform. Printing changes just the grid; the player sees it when
 * flush hands it over, which the key, tone and pause calls do before they act. Text is drawn with
 * blank_, a cell in the current colours, so a change of fg_ or bg_ has to be followed by
 * updateBlank. Typed lines run through editLine, which edits and redraws, then parseLine, and
 * readLine or readLineIn asks again until a line parses.
 */
#include "core/console.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "core/control.h"
#include "core/line_editor.h"
#include "core/number_text.h"

namespace kl {
namespace {

// One pause counter step: pauseLong's 14204 steps last about three seconds.
constexpr std::chrono::nanoseconds kPauseStep{211'208};
// Turns a tone's length in clock ticks into seconds: one tick is 1 / 18.2 s, or 54,945
// microseconds after rounding.
constexpr double kTicksPerSecond = 18.2;

// Does not return, so a range check that calls it needs no else branch. The setters check before
// they store, which leaves the cursor and colours unchanged on a refused value.
[[noreturn]] void illegalFunctionCall() {
  fail("Illegal function call");
}

// Empty text counts as blank, so a value with nothing after it is accepted.
bool isBlank(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c == ' '; });
}

// An ordinary key gives one character. A key with code 0 gives two, a zero character and the scan
// code, so its text has length 2 and is not mistaken for "no key", which is empty.
std::string keyText(const Key& key) {
  if (key.code != 0) return std::string(1, static_cast<char>(key.code));
  return std::string{'\0', static_cast<char>(key.scan)};
}

// A typed line as text: a quoted value, or up to the first comma without
// trailing blanks. Returns false when something but blanks follows.
bool parseTextLine(std::string_view line, std::string& value) {
  std::size_t start = line.find_first_not_of(' ');
  if (start == std::string_view::npos) {
    value.clear();
    return true;
  }
  line.remove_prefix(start);
  std::string_view rest;
  if (line.front() == '"') {
    std::size_t close = line.find('"', 1);
    // Without a closing quote the rest of the line is the value, trailing blanks and commas
    // included.
    if (close == std::string_view::npos) {
      value = std::string(line.substr(1));
    } else {
      value = std::string(line.substr(1, close - 1));
      rest = line.substr(close + 1);
    }
  } else {
    std::size_t comma = line.find(',');
    std::string_view item = line.substr(0, comma);
    std::size_t end = item.find_last_not_of(' ');
    // The item is empty when the line starts with a comma; find_last_not_of then finds nothing and
    // the value becomes empty.
    value = std::string(item.substr(0, end == std::string_view::npos ? 0 : end + 1));
    // The comma stays in the rest, so even "abc," with nothing behind it is refused.
    if (comma != std::string_view::npos) rest = line.substr(comma);
  }
  return isBlank(rest);
}

// A cell as one word, so that a run of text is written a whole cell at a
// time rather than byte by byte.
static_assert(sizeof(Cell) == sizeof(std::uint32_t) && std::is_trivially_copyable_v<Cell>);
using CellBits = std::uint32_t;
// Where the character code, the cell's first byte, sits in the word: the lowest eight bits on a
// little-endian machine, the highest on a big-endian one.
constexpr int kCodeShift = std::endian::native == std::endian::little ? 0 : 24;

// memcpy rather than std::bit_cast: the web build's standard library lacks it.
CellBits cellBits(Cell cell) {
  // The code's bits must be zero here, because withCode adds the character by OR.
  cell.code = 0;
  CellBits bits = 0;
  std::memcpy(&bits, &cell, sizeof bits);
  return bits;
}

Cell withCode(CellBits pen, char code) {
  // The cast to unsigned char comes first: where char is signed, code 0xDB would otherwise widen
  // to 0xFFFFFFDB and overwrite the colour bits.
  const CellBits bits = pen | static_cast<CellBits>(static_cast<unsigned char>(code)) << kCodeShift;
  Cell cell;
  std::memcpy(static_cast<void*>(&cell), &bits, sizeof cell);
  return cell;
}

}  // namespace

// The platform is held by reference, here and for the file slot, so it must outlive the console.
Console::Console(Platform& platform) : platform_(platform), file_(platform) {}

// ---------------------------------------------------------------- screen

void Console::initScreen() {
  fg_ = 7;
  bg_ = 0;
  // Before clearScreen, which fills the grid with blank_; the other way round the screen would be
  // cleared in the old colours.
  updateBlank();
  clearScreen();
}

// Splits the colour numbers into what a cell stores. Foreground 20 becomes colour 4 with blink
// set, and background 12 becomes 4.
void Console::updateBlank() {
  blank_ =
      Cell{' ', static_cast<std::uint8_t>(fg_ & 15), static_cast<std::uint8_t>(bg_ & 7), fg_ >= 16};
}

void Console::clearScreen() {
  grid_.cells.fill(blankCell());
  grid_.cursorRow = 1;
  grid_.cursorCol = 1;
}

void Console::setCursor(int row, int col) {
  if (row < 1 || row > kRows || col < 1 || col > kCols) illegalFunctionCall();
  grid_.cursorRow = row;
  grid_.cursorCol = col;
}

void Console::setColor(int foreground) {
  if (foreground < 0 || foreground > 31) illegalFunctionCall();
  fg_ = foreground;
  updateBlank();
}

void Console::setColor(int foreground, int background) {
  // The background is checked before the foreground is stored, so a bad pair changes neither.
  if (background < 0 || background > 15) illegalFunctionCall();
  setColor(foreground);
  bg_ = background;
  updateBlank();
}

void Console::scrollUp() {
  // Rows 1 to 24 scroll; row 25 stays.
  auto& cells = grid_.cells;
  // Rows 2 to 24 move to rows 1 to 23. The ranges overlap, which a forward copy allows because the
  // destination starts before the source.
  std::copy(cells.begin() + kCols, cells.begin() + (kRows - 1) * kCols, cells.begin());
  std::fill(cells.begin() + (kRows - 2) * kCols, cells.begin() + (kRows - 1) * kCols, blankCell());
  // editLine compares this count before and after drawing to find where its entry has moved to.
  ++scrolls_;
}

void Console::nextRow() {
  grid_.cursorCol = 1;
  // Leaving row 24 scrolls and stays on row 24. Leaving row 25 does the same, so the cursor moves
  // up to row 24.
  if (grid_.cursorRow >= kRows - 1) {
    scrollUp();
    grid_.cursorRow = kRows - 1;
  } else {
    ++grid_.cursorRow;
  }
}

void Console::putChar(std::uint8_t code) {
  grid_.at(grid_.cursorRow, grid_.cursorCol) = Cell{code, blank_.fg, blank_.bg, blank_.blink};
  // Writing in column 80 moves on at once, so the cursor never rests beyond the last column.
  if (grid_.cursorCol == kCols) {
    nextRow();
  } else {
    ++grid_.cursorCol;
  }
}

void Console::printText(std::string_view text, bool endLine) {
  // At column 70 there is room for 11 characters: a text of 11 stays on the row, one of 12 starts
  // on the next. A text wider than a whole row still wraps in printFieldText.
  if (grid_.cursorCol != 1 && static_cast<int>(text.size()) > kCols + 1 - grid_.cursorCol)
    nextRow();
  printFieldText(text, endLine);
}

void Console::printFieldText(std::string_view text, bool endLine) {
  // Row by row: what fits from the cursor, then on from column 1 of the next.
  const CellBits pen = cellBits(blank_);
  while (!text.empty()) {
    const auto room = static_cast<std::size_t>(kCols + 1 - grid_.cursorCol);
    const std::size_t count = std::min(room, text.size());
    // Fetched again for each row, since nextRow may have scrolled the grid. The run stays within
    // one row, where cells lie side by side.
    Cell* at = &grid_.at(grid_.cursorRow, grid_.cursorCol);
    for (std::size_t i = 0; i < count; ++i) at[i] = withCode(pen, text[i]);
    text.remove_prefix(count);
    if (count == room) {
      nextRow();
    } else {
      grid_.cursorCol += static_cast<int>(count);
    }
  }
  // Text that ended exactly in column 80 has already moved to the next row, so this leaves an
  // empty row after it.
  if (endLine) nextRow();
}

void Console::newLine() {
  nextRow();
}

Console::ScreenArea Console::keepArea(int row, int col, int rows, int cols) const {
  // Zero rows or columns are allowed; readLineIn keeps an area of no width when its box has no
  // room after the cursor.
  if (row < 1 || col < 1 || rows < 0 || cols < 0 || row + rows - 1 > kRows ||
      col + cols - 1 > kCols) {
    illegalFunctionCall();
  }
  ScreenArea area{row, col, rows, cols, {}, grid_.cursorRow, grid_.cursorCol, fg_, bg_};
  area.cells.reserve(static_cast<std::size_t>(rows * cols));
  // Row by row as whole runs: a question keeps its memo box at every answer.
  for (int r = row; r < row + rows; ++r) {
    const Cell* from = &grid_.cells[static_cast<std::size_t>((r - 1) * kCols + col - 1)];
    area.cells.insert(area.cells.end(), from, from + cols);
  }
  return area;
}

void Console::restoreArea(const ScreenArea& area) {
  if (area.cells.size() != static_cast<std::size_t>(area.rows * area.cols)) illegalFunctionCall();
  auto from = area.cells.begin();
  for (int r = area.row; r < area.row + area.rows; ++r, from += area.cols)
    std::copy(from, from + area.cols, &grid_.at(r, area.col));
  grid_.cursorRow = area.cursorRow;
  grid_.cursorCol = area.cursorCol;
  fg_ = area.fg;
  bg_ = area.bg;
  // Needed after writing fg_ and bg_ directly, or the next text would still print in the colours
  // used before the restore.
  updateBlank();
}

void Console::flush() {
  platform_.show(grid_);
}

// ---------------------------------------------------------------- keyboard

std::optional<Key> Console::takeKey() {
  flush();
  return platform_.pollKey();
}

std::string Console::readKey() {
  std::optional<Key> key = takeKey();
  return key ? keyText(*key) : std::string();
}

std::string Console::readKeyWithin(std::chrono::microseconds limit) {
  flush();
  std::optional<Key> key = platform_.waitKeyFor(limit);
  return key ? keyText(*key) : std::string();
}

std::string Console::waitKey() {
  flush();
  Key key = platform_.waitKey();
  // Unlike keyText, this drops the scan code, so extended keys can't be told apart here.
  return std::string(1, static_cast<char>(key.code));
}

void Console::idleUntilKey() {
  flush();
  platform_.waitForKey();
}

void Console::beep() {
  tone(1000, 1);
  tone(500, 1);
}

void Console::beepForRefusals() {
  if (!beepOwed_) return;
  beepOwed_ = false;
  beep();
}

std::string Console::editLine(std::size_t limit) {
  // The entry is redrawn from its first cell after every key; scrolling
  // moves that cell up with the screen.
  int startRow = grid_.cursorRow;
  const int startCol = grid_.cursorCol;
  LineEditor editor(limit);
  std::size_t drawn = 0;
  auto redraw = [&](std::size_t cursor) {
    const std::string& line = editor.text();
    int before = scrolls_;
    grid_.cursorRow = startRow;
    grid_.cursorCol = startCol;
    for (char c : line) putChar(static_cast<std::uint8_t>(c));
    for (std::size_t i = line.size(); i < drawn; ++i) putChar(' ');
    drawn = line.size();
    // If an entry begun on row 24 wraps once, the screen scrolls and its first cell is now on row
    // 23. The limit of 1 holds when that cell has scrolled off the top.
    startRow = std::max(1, startRow - (scrolls_ - before));
    // Cells from column 1 of the start row to the cursor. Starting in column 3 with the cursor
    // after 80 characters gives 82: one row down, column 3.
    int offset = startCol - 1 + static_cast<int>(cursor);
    grid_.cursorRow = std::min(kRows, startRow + offset / kCols);
    grid_.cursorCol = offset % kCols + 1;
  };

  grid_.cursorVisible = true;
  for (;;) {
    flush();
    // Polls before waiting, so an owed beep sounds once the waiting keys are used up and not
    // between them.
    std::optional<Key> key = platform_.pollKey();
    if (!key) {
      beepForRefusals();
      key = platform_.waitKey();
    }
    const std::size_t sizeBefore = editor.text().size(), cursorBefore = editor.cursor();
    const LineEditor::Result result = editor.press(*key);
    if (result == LineEditor::Result::entered) break;
    // A refused key that left the line as it was (all but a Tab cut short)
    // needs no redraw: a long paste past the line's end would redraw the
    // whole line at every key.
    const bool unchanged = result == LineEditor::Result::refused &&
                           editor.text().size() == sizeBefore && editor.cursor() == cursorBefore;
    if (!unchanged) redraw(editor.cursor());
    if (result == LineEditor::Result::refused) refuseKey();
  }
  beepForRefusals();
  grid_.cursorVisible = false;
  // Enter may come with the cursor inside the line; this moves it behind the last character, where
  // later output continues.
  redraw(editor.text().size());
  return editor.text();
}

// The value may be filled in even when the result is false, so callers use it only on true.
// Overflow is reported for numbers alone.
bool Console::parseLine(const std::string& line, LineKind kind, LineValue& value, bool& overflow) {
  overflow = false;
  if (kind == LineKind::text) return parseTextLine(line, value.text);
  ScanResult scanned = scanNumber(line);
  value.number = scanned.number;
  overflow = scanned.overflow;
  return isBlank(scanned.rest) && !scanned.overflow;
}

LineValue Console::readLine(std::string_view prompt, bool questionMark, bool stayOnLine,
                            LineKind kind) {
  for (;;) {
    std::string shown(prompt);
    if (questionMark) shown += "? ";
    printText(shown);
    const std::string line = editLine(LineEditor::kLimit);
    if (!stayOnLine) nextRow();

    LineValue value;
    bool overflow;
    const bool accepted = parseLine(line, kind, value, overflow);
    if (overflow) {
      // With stayOnLine the cursor is still behind the entry, so the message first needs a row of
      // its own.
      if (grid_.cursorCol != 1) nextRow();
      printText("Overflow", true);
    }
    if (accepted) return value;
    printText("?Redo from start", true);
  }
}

void Console::printUpTo(std::string_view text, int lastCol) {
  for (char c : text) {
    // Stops the text only while lastCol is below 80: a character in column 80 would send the
    // cursor to column 1 of the next row, and printing would go on there.
    if (grid_.cursorCol > lastCol) return;
    putChar(static_cast<std::uint8_t>(c));
  }
}

LineValue Console::readLineIn(const LineBox& box, LineKind kind) {
  const int row = grid_.cursorRow;
  const int col = grid_.cursorCol;
  // The lower bound, one column before the cursor, gives a box without room a width of zero
  // instead of a negative one. The default lastCol of 80 becomes 79.
  const int lastCol = std::clamp(box.lastCol, col - 1, kCols - 1);
  if (box.messageRow < 1 || box.messageRow > kRows || box.messageCol < 1 ||
      box.messageCol > lastCol) {
    illegalFunctionCall();
  }
  // Cells put back as they were; the cursor and the colours stay.
  auto putBack = [this](const ScreenArea& area) {
    // restoreArea also sets the cursor and colours, so a copy carrying the present ones is handed
    // to it.
    ScreenArea cells = area;
    cells.cursorRow = grid_.cursorRow;
    cells.cursorCol = grid_.cursorCol;
    cells.fg = fg_;
    cells.bg = bg_;
    restoreArea(cells);
  };
  // The question's row from the cursor on, and the message row, as they were.
  const ScreenArea asked = keepArea(row, col, 1, lastCol - col + 1);
  const ScreenArea message =
      keepArea(box.messageRow, box.messageCol, 1, lastCol - box.messageCol + 1);
  bool told = false;
  for (;;) {
    printUpTo("? ", lastCol);
    // The entry fills the line up to `lastCol`; the cursor rests after it.
    const auto limit = static_cast<std::size_t>(std::max(0, lastCol - grid_.cursorCol + 1));
    // With the question at column 30 and lastCol 52, "? " takes columns 30 and 31 and the limit is
    // 52 - 32 + 1 = 21 characters.
    const std::string line = editLine(limit);

    LineValue value;
    bool overflow;
    if (parseLine(line, kind, value, overflow)) {
      if (told) putBack(message);
      return value;
    }
    grid_.cursorRow = box.messageRow;
    grid_.cursorCol = box.messageCol;
    // Blanks the full width first, as the shorter message may follow the longer one with
    // "Overflow" in it.
    printUpTo(std::string(static_cast<std::size_t>(lastCol - box.messageCol + 1), ' '), lastCol);
    grid_.cursorCol = box.messageCol;
    printUpTo(overflow ? "Overflow ?Redo from start" : "?Redo from start", lastCol);
    told = true;
    putBack(asked);
    grid_.cursorRow = row;
    grid_.cursorCol = col;
  }
}

// ---------------------------------------------------------------- clock, sound

std::string Console::clockText() {
  // The day's remainder is taken after rounding, so 23:59:59.50 becomes 00:00:00 and not 24:00:00.
  constexpr std::int64_t kDay = 24 * 3600;
  std::int64_t millis = platform_.wallClockMillis();
  // Hundredths of 50 and more carry into the seconds.
  std::int64_t seconds = ((millis / 10 + 50) / 100) % kDay;
  char text[9];
  auto two = [&](int at, std::int64_t v) {
    text[at] = static_cast<char>('0' + v / 10);
    text[at + 1] = static_cast<char>('0' + v % 10);
  };
  two(0, seconds / 3600);
  text[2] = ':';
  two(3, seconds / 60 % 60);
  text[5] = ':';
  two(6, seconds % 60);
  return std::string(text, 8);
}

void Console::tone(float hertz, float ticks) {
  // The comparisons are written negated so that a NaN, which fails every comparison, is refused
  // too.
  if (!(hertz >= 37 && hertz <= 32767) || !(ticks >= 0)) illegalFunctionCall();
  flush();
  auto duration = std::chrono::microseconds(std::llround(ticks / kTicksPerSecond * 1e6));
  platform_.tone(hertz, duration);
}

void Console::pause(int steps) {
  flush();
  // A cannon echo of 500 steps comes to 105,604 microseconds.
  platform_.sleep(std::chrono::duration_cast<std::chrono::microseconds>(kPauseStep * steps));
}

void Console::pauseLong() {
  pause(8001 + 4001 + 2001 + 201);
}
void Console::pauseMedium() {
  pause(4001 + 2001 + 201);
}
// 2,202 steps, about 0.47 seconds.
void Console::pauseShort() {
  pause(2001 + 201);
}
// 201 steps, about 42 milliseconds.
void Console::pauseBrief() {
  pause(201);
}

void Console::endProgram(int status) {
  // Closed before the throw, which unwinds to whoever catches ProgramEnd; nothing after a call to
  // this runs.
  if (file_.isOpen()) closeFile();
  flush();
  throw ProgramEnd{status};
}

void Console::writeFailure(std::string_view message) {
  // No file is left half-written: a failed output is simply not saved.
  file_.drop();
  // The failure may arrive during line entry, where editLine has turned the cursor on.
  grid_.cursorVisible = false;
  if (grid_.cursorCol != 1) nextRow();
  printText(message, true);
  flush();
}

// ---------------------------------------------------------------- file

void Console::openFile(std::string_view name, std::string_view mode) {
  file_.open(name, mode);
}

float Console::readFileNumber() {
  return file_.readNumber();
}

void Console::writeFileLine(std::string_view text) {
  file_.writeLine(text);
}

void Console::closeFile() {
  file_.close();
}

FileWrite Console::tryCloseFile() {
  return file_.tryClose();
}

FileCheck Console::checkFileNumbers(std::string_view name, int count) {
  return file_.check(name, count);
}

}  // namespace kl
