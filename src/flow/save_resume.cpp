#include "flow/save_resume.h"

#include <string>
#include <utility>

#include "core/control.h"
#include "core/number_output.h"
#include "flow/start_up.h"
#include "screen/layout.h"
#include "screen/status_panel.h"

namespace kl {
namespace {

constexpr std::size_t kLocationItem = 18;

// A damaged save file ends the program before anything is written to it.
void checkSaveFile(Console& con) {
  if (std::string problem = saveFileProblem(con); !problem.empty()) fail(std::move(problem));
}

}  // namespace

std::string saveFileProblem(Console& con) {
  Console::FileCheck check = con.checkFileNumbers(kSaveFileName, kSaveRecordSize);
  if (!check.problem.empty()) return check.problem;
  // Any other port would fail later, far from its cause, when its name is shown.
  if (!check.exists) return {};
  float location = check.numbers[kLocationItem - 1];
  if (!(location >= port::hongKong && location <= port::last))
    return std::string(kSaveFileName) + " is damaged: item " + std::to_string(kLocationItem) +
           ", the ship's port, is not 1 to 7";
  return {};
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
  writeFileNumbers(con, saveRecord(g.state));
  con.endProgram();
}

void resumeGame(Game& g) {
  Console& con = g.con;
  checkSaveFile(con);
  // The new-game record goes behind whatever the file holds, so a missing
  // file resumes as a new game; the first record is the one read back.
  con.openFile(kSaveFileName, "A");
  writeFileNumbers(con, saveRecord(g.state));
  con.closeFile();
  con.openFile(kSaveFileName, "I");
  SaveRecord record{};
  for (float& value : record) value = con.readFileNumber();
  con.closeFile();
  loadSaveRecord(g.state, record);
  beginPlay(g);
}

}  // namespace kl
