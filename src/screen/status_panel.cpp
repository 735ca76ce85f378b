#include "screen/status_panel.h"

#include <cmath>
#include <string>

#include "core/cp437.h"
#include "core/number_output.h"
#include "screen/layout.h"

namespace kl {
namespace {

constexpr Color kDebtColor = Color::red;
// Free hold space and guns, on the manifest's top line.
constexpr Color kShipColor = Color::cyan;
constexpr Color kSaveFailureColor = Color::brightRed;

// A text cut to a memo line from its start, or, for a path, from its end,
// where the folder's own name is.
std::string memoLine(std::string_view text) {
  return std::string(text.substr(0, kMemoWidth));
}
std::string memoPath(std::string_view path) {
  constexpr std::string_view kCut = "...";
  if (path.size() <= static_cast<std::size_t>(kMemoWidth)) return std::string(path);
  return std::string(kCut) + std::string(path.substr(path.size() - (kMemoWidth - kCut.size())));
}

// What failed, where and why, long enough to be read; the game goes on.
void tellSaveFailure(Game& g, const FileWrite& written) {
  Console& con = g.con;
  con.setColor(kSaveFailureColor);
  printMemo(con, 1, memoLine(fileStatusMessage(written.status) + ": game not saved"));
  printMemo(con, 2, memoPath(cp437(written.folder)));
  printMemo(con, 3, memoLine(cp437(written.reason)));
  con.pauseLong();
}

}  // namespace

void refreshStatus(Game& g) {
  Console& con = g.con;
  const GameState& s = g.state;

  con.setColor(kBarText, kBarBackground);
  con.setCursor(2, 7);
  printNumber(con, s.month);
  con.printText("-");
  printNumber(con, s.year, true);
  showLocation(con, portName(s, s.location));

  for (Goods good : allGoods) {
    const int row = 8 + good;
    con.setCursor(row, 19);
    printField(con, "######", s.warehouse[good]);
    con.setCursor(row, 47);
    printField(con, "#####", s.aboard[good]);
    con.setCursor(row, 68);
    printField(con, "$######.##", s.price[good]);
  }

  con.setCursor(16, 8);
  printField(con, "$##########", s.bankBalance);
  con.setCursor(16, 25);
  con.setColor(kDebtColor);
  printField(con, "$##########", s.debt);
  con.setCursor(17, 8);
  con.setColor(kPlainText);
  printField(con, "$##########", std::floor(s.cash));

  con.setColor(kPlainText, kBackground);
  con.setColor(kShipColor);
  con.setCursor(7, 30);
  printField(con, "HOLD:#####", s.holdCapacity);
  con.setCursor(7, 42);
  con.printText("GUNS: ");
  printNumber(con, s.guns, true);
}

void clearMemo(Game& g) {
  for (int line = 1; line <= kMemoLines; ++line)
    printMemo(g.con, line, std::string(kMemoWidth, ' '), true);
}

void readAnswerKey(Game& g) {
  std::string key = g.con.waitKey();
  // Everything above 'Z' moves down by 32: lower case becomes upper case,
  // and the few other codes up there move along with it.
  auto code = static_cast<unsigned char>(key.front());
  if (code > 90) key = std::string(1, static_cast<char>(code - 32));
  g.state.answer = key;
  g.con.tone(1000, 0.1f);
  clearMemo(g);
}

void saveQuestion(Game& g) {
  Console& con = g.con;
  // Each further 8 asks again: a loop, so that any number of them is safe.
  do {
    printMemo(con, 1, "Do you want to save, Y/N");
    readAnswerKey(g);
  } while (g.state.answer == "8");
  if (g.state.answer != "Y") con.endProgram();
  con.openFile(kSaveFileName, "O");
  writeSaveRecord(con, g.state);
  // A failed save loses nothing: the old file stands, and the game goes on.
  const FileWrite written = con.tryCloseFile();
  if (written.status == FileStatus::ok) con.endProgram();
  tellSaveFailure(g, written);
}

void readAnswer(Game& g) {
  for (;;) {
    // The question as the player sees it, kept to stand again after a failed
    // save: the memo with the cursor and the colour.
    const Console::ScreenArea question =
        g.con.keepArea(memoRow(1), kMemoColumn, kMemoLines, kMemoWidth);
    readAnswerKey(g);
    if (g.state.answer != "8") return;
    saveQuestion(g);
    g.con.restoreArea(question);
  }
}

}  // namespace kl
