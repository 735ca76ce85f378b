#include "flow/save_resume.h"

#include <string>
#include <utility>

#include "core/control.h"
#include "flow/start_up.h"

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
  con.closeFile();
  con.openFile(kSaveFileName, "I");
  SaveRecord record{};
  for (float& value : record) value = con.readFileNumber();
  con.closeFile();
  loadSaveRecord(g.state, record);
  beginPlay(g);
}

}  // namespace kl
