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

ProgramEnding playProgram(Console& con, GameWatcher* watcher) {
  try {
    // One game a pass: start-up never returns, so a game is over only when
    // the ship is lost or the captain retires. A yes to the play-again
    // question comes back here for a fresh start-up with every field
    // cleared; the generator runs on.
    for (;;) {
      Game g{con, {}};
      if (watcher != nullptr) watcher->gameBegins(g.state);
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
    return {end.status, {}};
  } catch (const Failure& failure) {
    lastWords(con, failure.message);
    return {1, failure.message};
  } catch (const BreakRequest&) {
    constexpr std::string_view kBreak = "*Break*";
    lastWords(con, kBreak);
    return {130, std::string(kBreak)};
  } catch (const TerminalGone&) {
    return {1, {}};
  }
}

int runProgram(Console& con) {
  return playProgram(con).status;
}

}  // namespace kl
