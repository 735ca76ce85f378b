#include "flow/save_resume.h"

#include <string>
#include <utility>

#include "core/control.h"
#include "flow/start_up.h"
#include "flow/turn_cycle.h"
#include "screen/layout.h"
#include "screen/questions.h"

namespace kl {
namespace {

// A damaged save file ends the program before anything is written to it.
void checkSaveFile(Console& con) {
  if (std::string problem = saveFileProblem(con); !problem.empty()) fail(std::move(problem));
}

}  // namespace

void resumeGame(Game& g) {
  Console& con = g.con;
  checkSaveFile(con);
  // The new-game record goes behind whatever the file holds, so a missing
  // file resumes as a new game; the first record is the one read back.
  con.openFile(kSaveFileName, "A");
  writeSaveRecord(con, g.state);
  // A folder or medium that cannot be written loses only that line: the
  // file stays as it was, its record is read all the same, and the memo
  // says why before the first month. Without a file the game goes on from
  // the new-game values, which the line would have given.
  const FileWrite appended = con.tryCloseFile();
  if (appended.status == FileStatus::ok ||
      con.checkFileNumbers(kSaveFileName, kSaveRecordSize).exists) {
    con.openFile(kSaveFileName, "I");
    SaveRecord record{};
    for (float& value : record) value = con.readFileNumber();
    con.closeFile();
    loadSaveRecord(g.state, record);
  }
  if (appended.status == FileStatus::ok) beginPlay(g);
  showMainScreen(g);
  // The memo and the colours as they were before the message.
  const Console::ScreenArea memo = con.keepArea(memoRow(1), kMemoColumn, kMemoLines, kMemoWidth);
  tellFileFailure(g, appended, std::string(kSaveFileName) + " unchanged");
  con.restoreArea(memo);
  turnCycle(g);
}

}  // namespace kl
