#include "flow/program.h"

#include "core/control.h"
#include "core/game.h"
#include "flow/game_end.h"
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
    // One game a pass: start-up never returns, so a game is over only when
    // the ship is lost or the captain retires. A yes to the play-again
    // question comes back here for a fresh start-up with every field
    // cleared; the generator runs on.
    for (;;) {
      Game g{con, {}};
      try {
        startUp(g);
      } catch (const CaptainRetired&) {
        millionaireScreen(g);
        millionaireSiren(con);
      } catch (const ShipLost&) {
      }
      playAgain(g);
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
