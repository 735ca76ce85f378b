#include "flow/program.h"

#include "core/control.h"
#include "core/game.h"
#include "flow/start_up.h"

namespace kl {
namespace {

// The last words go on the screen if the terminal still takes them.
void lastWords(Console& con, std::string_view message) {
  try {
    con.writeFailure(message);
  } catch (...) {
  }
}

}  // namespace

int runProgram(Console& con) {
  try {
    for (;;) {
      Game g{con, {}};
      try {
        startUp(g);
      } catch (const PlayAgain&) {
        // A fresh start-up with every field cleared; the generator runs on.
      }
    }
  } catch (const ProgramEnd& end) {
    return end.status;
  } catch (const Failure& failure) {
    lastWords(con, failure.message);
    return 1;
  } catch (const BreakRequest&) {
    lastWords(con, "*Break*");
    return 130;
  } catch (const TerminalGone&) {
    return 1;
  }
}

}  // namespace kl
