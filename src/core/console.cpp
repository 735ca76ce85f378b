#include "core/console.h"

#include <algorithm>
#include <cmath>

#include "core/control.h"
#include "core/number_text.h"

namespace kl {
namespace {

constexpr std::size_t kLineLimit = 255;
// One pause counter step: pauseLong's 14204 steps last about three seconds.
constexpr std::chrono::nanoseconds kPauseStep{211'208};
constexpr double kTicksPerSecond = 18.2;

[[noreturn]] void illegalFunctionCall() {
  fail("Illegal function call");
}

bool isBlank(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c == ' '; });
}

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
    value = std::string(item.substr(0, end == std::string_view::npos ? 0 : end + 1));
    if (comma != std::string_view::npos) rest = line.substr(comma);
  }
  return isBlank(rest);
}

// The next comma- or line-separated item of a file's text, skipping the
// blanks and line ends before it; nothing when the text is used up.
std::optional<std::string_view> nextFileItem(std::string_view bytes, std::size_t& at) {
  while (at < bytes.size() && (bytes[at] == ' ' || bytes[at] == '\r' || bytes[at] == '\n')) ++at;
  if (at >= bytes.size()) return std::nullopt;
  std::size_t end = bytes.find_first_of(",\r\n", at);
  if (end == std::string_view::npos) end = bytes.size();
  std::string_view item = bytes.substr(at, end - at);
  at = end < bytes.size() && bytes[end] == ',' ? end + 1 : end;
  return item;
}

std::string_view beforeEndOfFile(std::string_view bytes) {
  return bytes.substr(0, bytes.find('\x1a'));
}

}  // namespace

Console::Console(Platform& platform) : platform_(platform) {}

// ---------------------------------------------------------------- screen

void Console::initScreen() {
  fg_ = 7;
  bg_ = 0;
  clearScreen();
}

Cell Console::blankCell() const {
  return Cell{' ', static_cast<std::uint8_t>(fg_ & 15), static_cast<std::uint8_t>(bg_ & 7),
              fg_ >= 16};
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
}

void Console::setColor(int foreground, int background) {
  if (background < 0 || background > 15) illegalFunctionCall();
  setColor(foreground);
  bg_ = background;
}

void Console::scrollUp() {
  // Rows 1 to 24 scroll; row 25 stays.
  auto& cells = grid_.cells;
  std::copy(cells.begin() + kCols, cells.begin() + (kRows - 1) * kCols, cells.begin());
  std::fill(cells.begin() + (kRows - 2) * kCols, cells.begin() + (kRows - 1) * kCols, blankCell());
  ++scrolls_;
}

void Console::nextRow() {
  grid_.cursorCol = 1;
  if (grid_.cursorRow >= kRows - 1) {
    scrollUp();
    grid_.cursorRow = kRows - 1;
  } else {
    ++grid_.cursorRow;
  }
}

void Console::putChar(std::uint8_t code) {
  Cell cell = blankCell();
  cell.code = code;
  grid_.at(grid_.cursorRow, grid_.cursorCol) = cell;
  if (grid_.cursorCol == kCols) {
    nextRow();
  } else {
    ++grid_.cursorCol;
  }
}

void Console::printText(std::string_view text, bool endLine) {
  if (grid_.cursorCol != 1 && static_cast<int>(text.size()) > kCols + 1 - grid_.cursorCol)
    nextRow();
  printFieldText(text, endLine);
}

void Console::printFieldText(std::string_view text, bool endLine) {
  // Row by row: what fits from the cursor, then on from column 1 of the next.
  Cell cell = blankCell();
  while (!text.empty()) {
    const auto room = static_cast<std::size_t>(kCols + 1 - grid_.cursorCol);
    const std::size_t count = std::min(room, text.size());
    Cell* at = &grid_.at(grid_.cursorRow, grid_.cursorCol);
    for (std::size_t i = 0; i < count; ++i) {
      cell.code = static_cast<std::uint8_t>(text[i]);
      at[i] = cell;
    }
    text.remove_prefix(count);
    if (count == room) {
      nextRow();
    } else {
      grid_.cursorCol += static_cast<int>(count);
    }
  }
  if (endLine) nextRow();
}

void Console::newLine() {
  nextRow();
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

LineValue Console::readLine(std::string_view prompt, bool questionMark, bool stayOnLine,
                            LineKind kind) {
  for (;;) {
    std::string shown(prompt);
    if (questionMark) shown += "? ";
    printText(shown);

    // The entry is redrawn from its first cell after every key; scrolling
    // moves that cell up with the screen.
    int startRow = grid_.cursorRow;
    int startCol = grid_.cursorCol;
    std::string line;
    std::size_t pos = 0;
    std::size_t drawn = 0;
    bool inserting = true;
    auto redraw = [&] {
      int before = scrolls_;
      grid_.cursorRow = startRow;
      grid_.cursorCol = startCol;
      for (char c : line) putChar(static_cast<std::uint8_t>(c));
      for (std::size_t i = line.size(); i < drawn; ++i) putChar(' ');
      drawn = line.size();
      startRow = std::max(1, startRow - (scrolls_ - before));
      int offset = startCol - 1 + static_cast<int>(pos);
      grid_.cursorRow = std::min(kRows, startRow + offset / kCols);
      grid_.cursorCol = offset % kCols + 1;
    };
    auto insert = [&](char c) {
      if (inserting || pos == line.size()) {
        if (line.size() >= kLineLimit) return false;
        line.insert(pos, 1, c);
      } else {
        line[pos] = c;
      }
      ++pos;
      return true;
    };

    grid_.cursorVisible = true;
    for (;;) {
      flush();
      Key key = platform_.waitKey();
      bool ok = true;
      if (key.code == 13) break;
      if (key.code == 0) {
        switch (key.scan) {
          case scan::kLeft:
            ok = pos > 0;
            if (ok) --pos;
            break;
          case scan::kRight:
            ok = pos < line.size();
            if (ok) ++pos;
            break;
          case scan::kDelete:
            ok = pos < line.size();
            if (ok) line.erase(pos, 1);
            break;
          case scan::kInsert:
            inserting = !inserting;
            break;
          case scan::kEnd:
            pos = line.size();
            break;
          case scan::kCtrlEnd:
            line.erase(pos);
            break;
          default:
            ok = false;
        }
      } else if (key.code == 8) {
        ok = pos > 0;
        if (ok) line.erase(--pos, 1);
      } else if (key.code == 27) {
        line.clear();
        pos = 0;
      } else if (key.code == 9) {
        do {
          ok = insert(' ');
        } while (ok && pos % 8 != 0);
      } else {
        ok = insert(static_cast<char>(key.code));
      }
      redraw();
      if (!ok) beep();
    }
    grid_.cursorVisible = false;
    pos = line.size();
    redraw();
    if (!stayOnLine) nextRow();

    LineValue value;
    bool accepted;
    if (kind == LineKind::text) {
      accepted = parseTextLine(line, value.text);
    } else {
      ScanResult scanned = scanNumber(line);
      value.number = scanned.number;
      accepted = isBlank(scanned.rest) && !scanned.overflow;
      if (scanned.overflow) {
        if (grid_.cursorCol != 1) nextRow();
        printText("Overflow", true);
      }
    }
    if (accepted) return value;
    printText("?Redo from start", true);
  }
}

// ---------------------------------------------------------------- clock, sound

std::string Console::clockText() {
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
  if (!(hertz >= 37 && hertz <= 32767) || !(ticks >= 0)) illegalFunctionCall();
  flush();
  auto duration = std::chrono::microseconds(std::llround(ticks / kTicksPerSecond * 1e6));
  platform_.tone(hertz, duration);
}

void Console::pause(int steps) {
  flush();
  platform_.sleep(std::chrono::duration_cast<std::chrono::microseconds>(kPauseStep * steps));
}

void Console::pauseLong() {
  pause(8001 + 4001 + 2001 + 201);
}
void Console::pauseMedium() {
  pause(4001 + 2001 + 201);
}
void Console::pauseShort() {
  pause(2001 + 201);
}
void Console::pauseBrief() {
  pause(201);
}

void Console::endProgram(int status) {
  if (file_) closeFile();
  flush();
  throw ProgramEnd{status};
}

void Console::writeFailure(std::string_view message) {
  // No file is left half-written: a failed output is simply not saved.
  file_.reset();
  grid_.cursorVisible = false;
  if (grid_.cursorCol != 1) nextRow();
  printText(message, true);
  flush();
}

// ---------------------------------------------------------------- file

void Console::checkFileError(FileStatus status) {
  switch (status) {
    case FileStatus::ok:
      return;
    case FileStatus::notFound:
      fail("File not found");
    case FileStatus::diskFull:
      fail("Disk full");
    case FileStatus::writeProtected:
      fail("Disk Write Protect");
    case FileStatus::tooLarge:
    case FileStatus::ioError:
      fail("Device I/O Error");
  }
  fail("Device I/O Error");
}

void Console::openFile(std::string_view name, std::string_view mode) {
  if (file_ || mode.empty()) illegalFunctionCall();
  OpenFile open;
  open.name = std::string(name);
  switch (mode.front()) {
    case 'O':
    case 'o':
      open.mode = FileMode::output;
      break;
    case 'A':
    case 'a': {
      open.mode = FileMode::append;
      FileRead old = platform_.readFile(name, kFileLimit);
      if (old.status != FileStatus::notFound) checkFileError(old.status);
      // Writing starts over the end-of-file character that ends the file.
      open.bytes = beforeEndOfFile(old.bytes);
      break;
    }
    case 'I':
    case 'i': {
      open.mode = FileMode::input;
      FileRead old = platform_.readFile(name, kFileLimit);
      checkFileError(old.status);
      open.bytes = beforeEndOfFile(old.bytes);
      break;
    }
    default:
      fail("Bad file mode");
  }
  file_ = std::move(open);
}

void Console::writeFileLine(std::string_view text) {
  if (!file_ || file_->mode == FileMode::input) fail("Bad file mode");
  file_->bytes.append(text);
  file_->bytes.append("\r\n");
}

float Console::readFileNumber() {
  if (!file_ || file_->mode != FileMode::input) fail("Bad file mode");
  std::optional<std::string_view> item = nextFileItem(file_->bytes, file_->read);
  if (!item) fail("Input past end");
  ScanResult scanned = scanNumber(*item);
  if (scanned.overflow) fail("Overflow");
  return scanned.number;
}

Console::FileCheck Console::checkFileNumbers(std::string_view name, int count) {
  FileCheck check;
  FileRead read = platform_.readFile(name, kFileLimit);
  const std::string shownName(name);
  switch (read.status) {
    case FileStatus::notFound:
      return check;
    case FileStatus::tooLarge:
      check.exists = true;
      check.problem = shownName + " is too large to be a saved game";
      return check;
    case FileStatus::ok:
      check.exists = true;
      break;
    default:
      check.exists = true;
      check.problem = shownName + " cannot be read";
      return check;
  }
  std::string_view bytes = beforeEndOfFile(read.bytes);
  std::size_t at = 0;
  for (int i = 1; i <= count; ++i) {
    std::optional<std::string_view> item = nextFileItem(bytes, at);
    if (!item) {
      check.problem =
          shownName + " is damaged: it holds fewer than " + std::to_string(count) + " numbers";
      return check;
    }
    ScanResult scanned = scanNumber(*item);
    bool isNumber = scanned.rest.size() < item->size() && isBlank(scanned.rest);
    if (!isNumber || scanned.overflow) {
      check.problem = shownName + " is damaged: item " + std::to_string(i) + " is not a number";
      return check;
    }
    check.numbers.push_back(scanned.number);
  }
  return check;
}

void Console::closeFile() {
  if (!file_) return;
  OpenFile open = std::move(*file_);
  file_.reset();
  if (open.mode == FileMode::input) return;
  open.bytes.push_back('\x1a');
  checkFileError(platform_.replaceFile(open.name, open.bytes));
}

}  // namespace kl
