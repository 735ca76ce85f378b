#include "flow/save_resume.h"

#include <string>

#include "core/control.h"
#include "flow/start_up.h"

namespace kl {
namespace {

constexpr std::size_t kLocationItem = 18;

// A damaged save file ends the program before anything is written to it.
void checkSaveFile(Console& con) {
  Console::FileCheck check = con.checkFileNumbers(kSaveFileName, kSaveRecordSize);
  if (!check.problem.empty()) fail(check.problem);
  // Any other port would fail later, far from its cause, when its name is shown.
  if (!check.exists) return;
  float location = check.numbers[kLocationItem - 1];
  if (!(location >= port::hongKong && location <= port::last))
    fail(std::string(kSaveFileName) + " is damaged: item " + std::to_string(kLocationItem) +
         ", the ship's port, is not 1 to 7");
}

}  // namespace

void resumeGame(Game& g) {
  Console& con = g.con;
  checkSaveFile(con);
  // The new-game record goes behind whatever the file holds, so a missing
  // file resumes as a new game; the first record is the one read back.
  con.openFile(kSaveFileName, "A");
  writeSaveRecord(con, g.state);
  con.closeFile();
  con.openFile(kSaveFileName, "I");
  SaveRecord record{};
  for (float& value : record) value = con.readFileNumber();
  con.closeFile();
  loadSaveRecord(g.state, record);
  beginPlay(g);
}

}  // namespace kl
