#include "flow/game_end.h"

namespace kl {

void retirementCheck(Game&) {}

// Until the play-again question exists, a lost game ends the program cleanly.
void playAgain(Game& g) {
  g.con.endProgram(0);
}

}  // namespace kl
