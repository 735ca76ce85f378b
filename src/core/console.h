#pragma once
// The console services: the only way the game reaches the screen, keyboard,
// clock, speaker, chance and the save file. It owns the grid, the cursor and
// the current colour and applies every placement rule itself.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/chance.h"
#include "core/color.h"
#include "core/file_slot.h"
#include "core/grid.h"
#include "core/platform.h"

namespace kl {

enum class LineKind { number, text };

struct LineValue {
  std::string text;  // for LineKind::text
  float number = 0;  // for LineKind::number
};

// The game's runtime services, one object that every room is handed (as
// Game::con): the screen (the 80x25 grid, the cursor, the colour and the
// placement rules of printing), the keys and typed lines, the clock and the
// pauses, chance, the speaker's tones, the file slot of the save file, and
// the retirements for the hall of fame.
// Below it the platform (core/platform.h) only carries the grid out, the keys
// in, time, tones, files and retirements; which backend that is, the game
// never knows.
class Console {
 public:
  explicit Console(Platform& platform);
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // --- screen output ---
  void initScreen();
  void clearScreen();
  void setCursor(int row, int col);
  void setColor(int foreground);
  void setColor(int foreground, int background);
  void setColor(Color foreground) { setColor(static_cast<int>(foreground)); }
  void setColor(Color foreground, Color background) {
    setColor(static_cast<int>(foreground), static_cast<int>(background));
  }
  // A plain item: moved to the next row first when it is wider than the rest
  // of the row and the cursor is not in column 1.
  void printText(std::string_view text, bool endLine = false);
  // A picture field: written where the cursor is, never moved.
  void printFieldText(std::string_view text, bool endLine = false);
  void newLine();

  // Part of the screen with the cursor and the colours of the moment, kept to
  // be put back as it was: a question shown again after what came between.
  struct ScreenArea {
    int row = 1, col = 1, rows = 0, cols = 0;
    std::vector<Cell> cells;
    int cursorRow = 1, cursorCol = 1;
    int fg = 7, bg = 0;
  };
  ScreenArea keepArea(int row, int col, int rows, int cols) const;
  void restoreArea(const ScreenArea& area);

  // --- values and keyboard ---
  LineValue readLine(std::string_view prompt, bool questionMark, bool stayOnLine, LineKind kind);
  // A typed line that stays on the rest of its row, for a question in a box:
  // "? " at the cursor, the entry after it, neither ever written past
  // `lastCol` (a key that would go further beeps), and the cursor left after
  // the entry, so `lastCol` is at most column 79. A line that does not parse
  // is told on `messageRow` from `messageCol` ("Overflow" first where that is
  // why), and the row and the entry are put back as they were before the
  // question is asked again; the message row too, once a line is taken.
  struct LineBox {
    int lastCol = kCols;
    int messageRow = 1;
    int messageCol = 1;
  };
  LineValue readLineIn(const LineBox& box, LineKind kind);
  // The game's usual typed line: "? " after the question, then a new row.
  std::string readTextLine() { return readLine("", true, false, LineKind::text).text; }
  float readNumberLine() { return readLine("", true, false, LineKind::number).number; }
  // Empty when no key waits; a one-character text; or code 0 and the scan code.
  std::string readKey();
  // Waits at most `limit` for a key, sleeping: empty when none came, else the
  // key as readKey gives it.
  std::string readKeyWithin(std::chrono::microseconds limit);
  // Waits for a key; an extended key gives the character with code 0.
  std::string waitKey();
  // Sleeps until a key is waiting, leaving it for readKey: loops that poll
  // readKey call this rather than spin.
  void idleUntilKey();
  std::string clockText();
  float random() { return chance_->draw(); }
  void seedRandom(int seed) { chance_->seed(seed); }
  // Draws and seeds go to this source from now on (a test's script of
  // draws); the console's own generator is the one used until then.
  void useChance(ChanceSource& source) { chance_ = &source; }
  void tone(float hertz, float ticks);
  void pauseLong();
  void pauseMedium();
  void pauseShort();
  void pauseBrief();
  // A pause of `steps` counter steps, the unit the four pauses are counted in.
  void pause(int steps);
  // The sound of a refused key: 1000 hertz, then 500, a clock tick each.
  void beep();
  // A refused key's beep, owed until the keys already waiting are taken: each
  // key typed alone beeps, but a paste of many refused keys beeps once, and
  // no key behind them waits for a beep each. beepForRefusals sounds it.
  void refuseKey() { beepOwed_ = true; }
  void beepForRefusals();
  [[noreturn]] void endProgram(int status = 0);

  // --- the save file, through the file slot ---
  void openFile(std::string_view name, std::string_view mode);
  float readFileNumber();
  void writeFileLine(std::string_view text);
  void closeFile();
  // closeFile with a failed write given back rather than ending the program.
  FileWrite tryCloseFile();
  using FileCheck = kl::FileCheck;
  FileCheck checkFileNumbers(std::string_view name, int count);

  // --- the hall of fame, kept by the platform ---
  void recordRetirement(const Retirement& retirement) { platform_.recordRetirement(retirement); }

  // A failure message at the start of a new row, as the program ends.
  void writeFailure(std::string_view message);
  // Sends the grid to the platform now.
  void flush();

  // What the screen holds; tests read it, the game never does.
  const Grid& grid() const { return grid_; }
  int cursorRow() const { return grid_.cursorRow; }
  int cursorCol() const { return grid_.cursorCol; }

  // Largest save file read; anything bigger is not a saved game.
  static constexpr std::size_t kFileLimit = FileSlot::kLimit;

 private:
  // A blank in the colours of the moment, kept as they change: every
  // character written starts from it.
  Cell blankCell() const { return blank_; }
  void updateBlank();
  void putChar(std::uint8_t code);
  void nextRow();
  void scrollUp();
  std::optional<Key> takeKey();
  // Keys into a line of at most `limit` characters until Enter, shown from
  // the cursor as typed; the cursor is left after the line.
  std::string editLine(std::size_t limit);
  // A typed line read as `kind`; false when more than blanks follows the
  // value or the number is too large (`overflow`).
  static bool parseLine(const std::string& line, LineKind kind, LineValue& value, bool& overflow);
  // A text from the cursor, cut at `lastCol`, never wrapping.
  void printUpTo(std::string_view text, int lastCol);

  Platform& platform_;
  Grid grid_;
  int fg_ = 7;  // 0-31, 16 and above blink
  int bg_ = 0;  // 0-15, 8 and above show as 0-7
  Cell blank_{};
  Generator generator_;
  ChanceSource* chance_ = &generator_;
  int scrolls_ = 0;  // rows scrolled so far, so line entry can follow its text
  bool beepOwed_ = false;
  FileSlot file_;
};

}  // namespace kl
