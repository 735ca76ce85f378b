#include "screen/questions.h"

#include <string>

#include "core/cp437.h"
#include "screen/layout.h"
#include "screen/status_panel.h"

namespace kl {
namespace {

constexpr Color kFileFailureColor = Color::brightRed;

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

}  // namespace

namespace {

// The key into `answer`, upper-cased; the question still stands.
void takeAnswerKey(Game& g) {
  std::string key = g.con.waitKey();
  // Everything above 'Z' moves down by 32: lower case becomes upper case,
  // and the few other codes up there move along with it.
  auto code = static_cast<unsigned char>(key.front());
  if (code > 90) key = std::string(1, static_cast<char>(code - 32));
  g.state.answer = key;
}

// The click of a key taken, and the memo blanked for what comes next.
void answered(Game& g) {
  g.con.tone(1000, 0.1f);
  clearMemo(g);
}

}  // namespace

void readAnswerKey(Game& g) {
  takeAnswerKey(g);
  answered(g);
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
  tellFileFailure(g, written, "game not saved");
}

void readAnswer(Game& g) {
  for (;;) {
    takeAnswerKey(g);
    if (g.state.answer != "8") {
      answered(g);
      return;
    }
    // The question as the player sees it, kept to stand again after a failed
    // save: the memo with the cursor and the colour, as the key found them.
    const Console::ScreenArea question =
        g.con.keepArea(memoRow(1), kMemoColumn, kMemoLines, kMemoWidth);
    answered(g);
    saveQuestion(g);
    g.con.restoreArea(question);
  }
}

LineValue readMemoLine(Console& con, LineKind kind) {
  const int line = con.cursorRow() - memoRow(0);
  const int messageLine = line < kMemoLines ? line + 1 : line - 1;
  return con.readLineIn({.lastCol = kMemoColumn + kMemoWidth - 1,
                         .messageRow = memoRow(messageLine),
                         .messageCol = kMemoColumn},
                        kind);
}

void tellFileFailure(Game& g, const FileWrite& written, std::string_view outcome) {
  Console& con = g.con;
  con.setColor(kFileFailureColor);
  printMemo(con, 1, memoLine(fileStatusMessage(written.status) + ": " + std::string(outcome)));
  printMemo(con, 2, memoPath(cp437(written.folder)));
  printMemo(con, 3, memoLine(cp437(written.reason)));
  con.pauseLong();
}

}  // namespace kl
